// Caller identity of a ring: number, dialled number and name, or why they are missing.
#include "dialogic/caller_id.h"

#include <cstring>

#include "dialogic/dx_runtime.h"

namespace dialogic {

namespace {

constexpr const char* kNotAvailable = "Not available";
constexpr std::size_t kCallerIdChars = 80;

std::string Text(const unsigned char* buffer) {
  const char* s = reinterpret_cast<const char*>(buffer);
  return std::string(s, strnlen(s, kCallerIdChars));
}

}  // namespace

CallerIdentity NoCallerIdentity() { return {"CallerID not available", kNotAvailable, kNotAvailable}; }

const char* CallerIdErrorText(long runtime_error) {
  switch (runtime_error) {
    case EDX_CLIDINFO: return "CallerID not available";
    case EDX_CLIDBLK: return "CallerID blocked";
    case EDX_CLIDOOA: return "CallerID out of area";
    default: return "CallerID not available due to error";
  }
}

CallerIdentity FetchCallerIdentity(int device, unsigned ring_data) {
  if ((ring_data & 1U) == 0) return NoCallerIdentity();
  CallerIdentity id;
  // One spare byte past the 80 characters so a full text is always terminated.
  unsigned char buffer[kCallerIdChars + 2] = {};
  if (dx_gtcallid(device, buffer) == -1)
    id.Ani = CallerIdErrorText(ATDV_LASTERR(device));
  else
    id.Ani = Text(buffer);
  std::memset(buffer, 0, sizeof buffer);
  id.Dnis = dx_gtextcallid(device, CLIDINFO_DIALEDNUM, buffer) == -1 ? kNotAvailable : Text(buffer);
  std::memset(buffer, 0, sizeof buffer);
  id.CallerName = dx_gtextcallid(device, CLIDINFO_NAME, buffer) == -1 ? kNotAvailable : Text(buffer);
  return id;
}

}  // namespace dialogic

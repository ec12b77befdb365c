// The two TAPI call traces.
#include "tapi/trace.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/log.h"
#include "common/readprof.h"
#include "tapi/names.h"

namespace qrvlx::tapi {

namespace {

// Formats into 512 bytes; longer text is cut off, still terminated.
__attribute__((format(printf, 1, 0))) std::string Format(const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  return text;
}

}  // namespace

// Any nonzero result counts as an error here, positive ones included.
void TapiSetupTrace(long result, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string call = Format(format, args);
  va_end(args);
  if (result == 0) {
    if (g_Control.LogStartup != 0) LogPrintf("%s=OK\n", call.c_str());
    return;
  }
  LogPrintf("*ERROR* %s=%s\n", call.c_str(), TapiErrorName(result).c_str());
}

void TapiTrace(LineOwner* control, long result, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string call = Format(format, args);
  va_end(args);
  // A negative result is a TAPI error and is logged whatever the levels.
  if (result < 0) {
    LogPrintf("*ERROR* %s = 0x%lx : '%s'\n", call.c_str(), ResultBits(result), TapiErrorName(result).c_str());
    return;
  }
  // A null control counts as level 0, so its successes show only with LogForce.
  const int level = control != nullptr ? control->LogLevel() : 0;
  if (g_Control.LogForce == 0 && level != 1 && level != 2) return;
  // A positive result is the request id of an asynchronous call, whose outcome WaitForReply waits
  // for later.
  if (result > 0)
    LogPrintf("%s=RequestID 0x%lx\n", call.c_str(), static_cast<unsigned long>(result));
  else
    LogPrintf("%s=OK\n", call.c_str());
}

}  // namespace qrvlx::tapi

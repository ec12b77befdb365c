// Runtime-error texts.
#include "dialogic/error_texts.h"

#include <array>
#include <cstdio>

namespace dialogic {

namespace {

// One row per runtime voice error: its number, symbolic name and description.
struct VoiceError {
  long number;
  const char* name;
  const char* text;
};

// The voice errors the runtime reports.
constexpr std::array<VoiceError, 23> kVoiceErrors{{
    {0, "EDX_NOERROR", "No Error"},
    {1, "EDX_SYSTEM", "System error"},
    {2, "EDX_FWERROR", "Firmware error"},
    {3, "EDX_TIMEOUT", "Function timed out"},
    {4, "EDX_BADIOTT", "Invalid entry in the DX_IOTT"},
    {5, "EDX_BADTPT", "Invalid entry in the DV_TPT"},
    {6, "EDX_BADPARM", "Invalid parameter in function call"},
    {7, "EDX_BADDEV", "Invalid device descriptor"},
    {8, "EDX_BADPROD", "Function not supported on this board"},
    {9, "EDX_BUSY", "Device is already busy"},
    {10, "EDX_IDLE", "Device is idle"},
    {11, "EDX_NOSUPPORT", "Data format not supported"},
    {12, "EDX_XPBPARM", "Invalid parameter in DX_XPB"},
    {13, "EDX_BADWAVEFILE", "Bad or unsupported WAVE file"},
    {14, "EDX_TONEID", "Bad tone template id"},
    {15, "EDX_SVADJBLKS", "Invalid number of speed/volume adjustment blocks"},
    {16, "EDX_SVMTRANGE", "Entry out of range in the speed/volume modification table"},
    {17, "EDX_SVMTSIZE", "Invalid speed/volume modification table size"},
    {18, "EDX_DIGTYPE", "Invalid digit type"},
    {19, "EDX_NOTIMP", "Function not implemented"},
    {128, "EDX_CLIDINFO", "Caller ID information not sent"},
    {129, "EDX_CLIDBLK", "Caller ID is blocked, private or withheld"},
    {130, "EDX_CLIDOOA", "Caller ID is out of area"},
}};

}  // namespace

// Searches the rows one by one, because the numbers are not contiguous (nothing between 19 and
// 128), so a number cannot serve as an index.
std::string DialogicErrorText(long error) {
  // snprintf cuts the text at 159 characters plus the terminator instead of writing past the
  // buffer.
  char buf[160];
  for (const VoiceError& e : kVoiceErrors) {
    if (e.number == error) {
      // Error 9, for example, gives "Dialogic error #9, EDX_BUSY : 'Device is already busy'"; the
      // cast matches the %d conversion.
      std::snprintf(buf, sizeof buf, "Dialogic error #%d, %s : '%s'", static_cast<int>(error),
                    e.name, e.text);
      return buf;
    }
  }
  // Any number missing from the table, such as 20, gives "Dialogic error #20 (unknown)".
  std::snprintf(buf, sizeof buf, "Dialogic error #%d (unknown)", static_cast<int>(error));
  return buf;
}

}  // namespace dialogic

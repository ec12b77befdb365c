// The arguments of the line control's voice methods: byte rates of the file types,
// and the conversion of the optional arguments (StopTones, OffSet, Append and the
// GetDigits limits) with their defaults, their log lines and the 20022 error that a
// value of the wrong type records.
#pragma once

#include <string>

#include "platform/com/variant.h"

namespace qrvlx {

class LineOwner;

namespace voice {

inline constexpr unsigned kErrArgType = 20022;

// Bytes per second of a file type, used to turn seconds into file offsets.
[[nodiscard]] long BytesPerSecond(int fileType);

// Stop-tone selection: 0 no digit stops, 1 any digit, 2 the digits of the text.
inline constexpr int kStopNone = 0;
inline constexpr int kStopAll = 1;
inline constexpr int kStopListed = 2;

struct StopTones {
  int selection = kStopAll;
  std::string text;
};

// Each conversion logs its "@M ..." line when `log` is set and, for a value of the
// wrong type, reports 20022 through the control (recorded, raised later) and
// returns the default.

// A string selects 2 with that text; left out selects 1 (all digits).
[[nodiscard]] StopTones ConvertStopTones(LineOwner* control, const platform::Variant& value, bool log);
// A 16- or 32-bit integer (by value or by reference), in bytes; default 0.
[[nodiscard]] long ConvertOffset(LineOwner* control, const platform::Variant& value, bool log);
// A 16- or 32-bit integer n, or a boolean (True = -1); default and False are 0.
[[nodiscard]] long ConvertAppend(LineOwner* control, const platform::Variant& value, bool log);
// GetDigits: MaxSilence (default 3), MaxSecs (default maxDigits x maxSilence),
// TermTones (default none).
inline constexpr int kDefaultMaxSilence = 3;
[[nodiscard]] int ConvertMaxSilence(LineOwner* control, const platform::Variant& value, bool log);
[[nodiscard]] int ConvertMaxSecs(LineOwner* control, const platform::Variant& value, int maxDigits, int maxSilence,
                                 bool log);
[[nodiscard]] std::string ConvertTermTones(LineOwner* control, const platform::Variant& value, bool log);

// Whether an optional argument was left out (empty, null or missing).
[[nodiscard]] bool IsDefaulted(const platform::Variant& value);

}  // namespace voice
}  // namespace qrvlx

// Digit masks of termination tables: which keys end a play, record or digit collection.
#pragma once

#include <string_view>

namespace dialogic {

// Stop-tone selections of the methods.
inline constexpr int kStopNone = 0;    // digits do not end the operation
inline constexpr int kStopAny = 1;     // any digit ends it
inline constexpr int kStopListed = 2;  // the digits of the stop-tones text end it

// OR of the mask bits of the characters (0-9, *, #, A-D in any case); other characters
// add nothing.
unsigned short DigitMask(std::string_view digits);

// The mask a selection gives: 0xFFFF for kStopAny, DigitMask(text) for kStopListed.
unsigned short StopToneMask(int selection, std::string_view text);

}  // namespace dialogic

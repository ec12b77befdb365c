// Parsing and checking the value of a [Tones] entry.
//
// A value is a list of items separated by ','; spaces and tabs are ignored anywhere.
// Each item is a name, '=' or ':', and a number, optionally followed by '+' and a
// tolerance: f=440+20, f=480, on=500+50, off=500, repeat=3. The first f is the first
// frequency, the second f the second one.
#pragma once

#include <string_view>

#include "config/tone_def.h"

namespace config {

// Codes of a refused tone value (the Code of message 30042).
enum ToneParseCode : int {
  TPC_OK = 0,
  TPC_NUMBER = 1,          // a character other than a digit in a number
  TPC_TOLERANCE = 2,       // the same in a tolerance
  TPC_THIRD_F = 4,         // a third f
  TPC_REPEAT_TOL = 5,      // a tolerance on repeat
  TPC_NAME = 6,            // an item name other than f, on, off, repeat
  TPC_NO_VALUE = 7,        // an item without a value (also an empty value)
  TPC_NAME_LONG = 8,       // a name longer than 6 characters
  TPC_VALUE_LONG = 9,      // a value longer than 15 characters
  TPC_CADENCE = 10,        // on/off missing with repeat, or off given without repeat
  TPC_FREQUENCY = 11,      // a frequency outside 300..3500 Hz
  TPC_TIME = 12,           // with a cadence, on or off outside 1..10000 ms
  TPC_RESERVED_DIGIT = 13, // a digit tone on a character that DTMF already uses
};

// Fills the frequency and timing fields of tone from value; returns a code.
[[nodiscard]] int ParseToneValue(std::string_view value, Tone& tone);

// Fills defaulted tolerances, validates, and sets the type; returns a code. Digit
// and Use must be set before.
[[nodiscard]] int CompleteTone(Tone& tone);

}  // namespace config

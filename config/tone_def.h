// Tone definitions: the records built from the [Tones] section of the settings file.
//
// Call-progress tones change the runtime's built-in definitions of call analysis,
// disconnect tones mean the caller hung up, digit tones are reported like digits.
// Times are in milliseconds and frequencies in Hz here; loading onto a channel
// converts them to the runtime's units.
#pragma once

#include <cstdint>
#include <string>

namespace config {

// Tone types.
inline constexpr int TONE_UNDEF = 0;
inline constexpr int TONE_SINGLE_CONTINUOUS = 1;
inline constexpr int TONE_SINGLE_CADENCE = 2;
inline constexpr int TONE_DUAL_CONTINUOUS = 3;
inline constexpr int TONE_DUAL_CADENCE = 4;

// Tone uses.
inline constexpr int TONEUSE_UNDEF = 0;
inline constexpr int TONEUSE_DISCONNECT = 1;
inline constexpr int TONEUSE_CALLPROGRESS = 2;
inline constexpr int TONEUSE_DIGIT = 3;

// Ids: digit tones count from 1 up to 190, disconnect tones are 190 + N, the
// call-progress tones keep the runtime's built-in ids 250 to 259.
inline constexpr int TID_DIGIT_LAST = 190;
inline constexpr int TID_DISCONNECT_BASE = 190;
inline constexpr int TID_DIAL = 250;
inline constexpr int TID_CALLPROGRESS_FIRST = 250;
inline constexpr int TID_CALLPROGRESS_LAST = 259;

struct Tone {
  int Type = TONE_UNDEF;
  int Use = TONEUSE_UNDEF;
  std::uint8_t Digit = 0;  // character reported for a digit tone, 0 for the others
  int Id = 0;
  int F1 = 0, F1Tol = 0;
  int F2 = 0, F2Tol = 0;  // F2 == 0: single tone
  int On = 0, OnTol = 0;
  int Off = 0, OffTol = 0;
  int Repeat = 0;  // 0: no cadence
};

// "Single,Continuous", "Single,Cadence", "Dual,Continuous", "Dual,Cadence" or "Undef".
const char* ToneTypeName(int type);

// Key of a call-progress id ("Dialtone", ...); "?CPA Id?" for other ids.
const char* CpaToneName(int id);

// Id of a call-progress key (any case); 0 when the key is none of them.
int CpaToneId(const std::string& key);

}  // namespace config

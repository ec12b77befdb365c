// DTMF digits as a tone list for the sound card: each digit its standard frequency
// pair for 200 ms at amplitude 5 on both tones, a 50 ms silence between two digits.
#pragma once

#include <string_view>
#include <vector>

#include "audio/tone_synth.h"

namespace audio {

inline constexpr int kDtmfToneMs = 200;
inline constexpr int kDtmfGapMs = 50;
inline constexpr int kDtmfAmplitude = 5;
inline constexpr int kMaxDtmfTones = 63;  // 32 digits and the silences between them

// The tone of one digit (0-9, *, #, A-D in either case); freq1 0 for other characters.
[[nodiscard]] Tone DtmfTone(char digit);

// The tone list of a dial text: other characters are skipped, digits after the 32nd
// are ignored; an empty list when the text holds no digit.
[[nodiscard]] std::vector<Tone> DtmfToneList(std::string_view text);

}  // namespace audio

// The DTMF frequency table and the dial text to tone list step.
#include "audio/dtmf_tones.h"

#include <array>

namespace audio {

namespace {

struct DtmfEntry {
  char digit;
  int low;
  int high;
};

// The low and high frequency in Hz of each key; DtmfTone scans the table in order and takes the
// first match.
constexpr std::array<DtmfEntry, 16> kDtmfTable = {{
    {'1', 697, 1209}, {'2', 697, 1336}, {'3', 697, 1477}, {'4', 770, 1209},
    {'5', 770, 1336}, {'6', 770, 1477}, {'7', 852, 1209}, {'8', 852, 1336},
    {'9', 852, 1477}, {'0', 941, 1336}, {'*', 941, 1209}, {'#', 941, 1477},
    {'A', 697, 1633}, {'B', 770, 1633}, {'C', 852, 1633}, {'D', 941, 1633},
}};

// Only a to d are folded to upper case, the only lower-case letters the table can match; every
// other character passes through unchanged.
char Upper(char c) { return (c >= 'a' && c <= 'd') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

Tone DtmfTone(char digit) {
  const char d = Upper(digit);
  for (const DtmfEntry& e : kDtmfTable) {
    if (e.digit == d) return Tone{e.low, e.high, kDtmfAmplitude, kDtmfAmplitude, kDtmfToneMs};
  }
  // An unknown character gets a default Tone; DtmfToneList recognises and skips it by its freq1 of
  // 0.
  return Tone{};
}

std::vector<Tone> DtmfToneList(std::string_view text) {
  std::vector<Tone> tones;
  for (char c : text) {
    const Tone t = DtmfTone(c);
    if (t.freq1 == 0) continue;
    const bool needsGap = !tones.empty();
    // Every digit after the first costs a gap plus its tone: 32 digits make 32 tones and 31 gaps,
    // 63 entries, so a 33rd would reach 65 and ends the loop.
    if (static_cast<int>(tones.size()) + (needsGap ? 2 : 1) > kMaxDtmfTones) break;
    if (needsGap) tones.push_back(Tone{0, 0, 0, 0, kDtmfGapMs});
    tones.push_back(t);
  }
  return tones;
}

}  // namespace audio

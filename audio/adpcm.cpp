// Dialogic/OKI ADPCM: the reference per-code functions and the table-driven decoder.
#include "audio/adpcm.h"

#include <algorithm>

namespace audio {

namespace {

// Signed difference for every (step index, code) pair: step*b2 + (step>>1)*b1 +
// (step>>2)*b0 + (step>>3), negated for the sign bit. The shifts truncate each term
// on its own; (step * (2m + 1)) >> 3 is not the same number and must not replace it.
constexpr int Difference(int step, int code) {
  int diff = step >> 3;
  if (code & 4) diff += step;
  if (code & 2) diff += step >> 1;
  if (code & 1) diff += step >> 2;
  return (code & 8) ? -diff : diff;
}

constexpr auto kDifference = [] {
  std::array<int16_t, 49 * 16> table{};
  for (int index = 0; index < 49; ++index)
    for (int code = 0; code < 16; ++code)
      table[index * 16 + code] = static_cast<int16_t>(Difference(kAdpcmStepTable[index], code));
  return table;
}();

// True when code follows last as one more step of a 0/8 alternation: the two codes are
// 0 and 8 in either order.
constexpr bool Alternates(int last, int code) { return ((last ^ code) | (code & 7)) == 8; }

void UpdateStep(AdpcmState& s, int code) {
  if (Alternates(s.lastCode, code)) {
    s.lastCode = code;
    if (++s.altCount == kAdpcmAlternationReset) AdpcmReset(s);
  } else {
    s.altCount = 0;
    s.lastCode = code;
  }
  s.stepIndex = std::clamp(s.stepIndex + kAdpcmIndexAdjust[code], 0, 48);
  s.step = kAdpcmStepTable[s.stepIndex];
}

void Reconstruct(AdpcmState& s, int code) {
  s.predicted = std::clamp(s.predicted + Difference(s.step, code), 0, 4095);
}

}  // namespace

uint8_t AdpcmDecodeCode(AdpcmState& s, int code) {
  code &= 15;
  Reconstruct(s, code);
  const auto sample = static_cast<uint8_t>(s.predicted >> 4);
  UpdateStep(s, code);
  return sample;
}

int AdpcmEncodeSample(AdpcmState& s, uint8_t sample) {
  int d = sample * 16 - s.predicted;
  int code = 0;
  if (d < 0) {
    code = 8;
    d = -d;
  }
  // Three tests in turn, each made whatever the previous one gave.
  if (d >= s.step) {
    code += 4;
    d -= s.step;
  }
  if (d >= s.step >> 1) {
    code += 2;
    d -= s.step >> 1;
  }
  if (d >= s.step >> 2) code += 1;
  Reconstruct(s, code);
  UpdateStep(s, code);
  return code;
}

// The hot path of every VOX play. The state lives in locals for the whole block: the
// output is written through a byte pointer, which may alias anything, so fields of s
// would otherwise be reloaded after every store.
void AdpcmDecode(AdpcmState& s, std::span<const uint8_t> codes, uint8_t* out) {
  int predicted = s.predicted;
  int index = s.stepIndex;
  int last = s.lastCode;
  int alternations = s.altCount;

  auto decode = [&](int code) {
    predicted += kDifference[index * 16 + code];
    predicted = predicted < 0 ? 0 : predicted;
    predicted = predicted > 4095 ? 4095 : predicted;
    *out++ = static_cast<uint8_t>(predicted >> 4);
    alternations = Alternates(last, code) ? alternations + 1 : 0;
    last = code;
    index += kAdpcmIndexAdjust[code];
    index = index < 0 ? 0 : index;
    index = index > 48 ? 48 : index;
    if (alternations == kAdpcmAlternationReset) [[unlikely]] {
      // The index adjustment of a 0 or 8 code is -1, so adjusting the reset index
      // first and resetting afterwards comes to the same state.
      predicted = 2048;
      index = 0;
      last = 0;
      alternations = 0;
    }
  };

  for (const uint8_t byte : codes) {
    decode(byte >> 4);
    decode(byte & 15);
  }

  s.predicted = predicted;
  s.stepIndex = index;
  s.step = kAdpcmStepTable[index];
  s.lastCode = last;
  s.altCount = alternations;
}

size_t AdpcmEncoder::Encode(std::span<const uint8_t> samples, uint8_t* out) {
  size_t written = 0;
  for (const uint8_t sample : samples) {
    const int code = AdpcmEncodeSample(state, sample);
    if (pendingCode < 0) {
      pendingCode = code;
    } else {
      out[written++] = static_cast<uint8_t>(pendingCode << 4 | code);
      pendingCode = -1;
    }
  }
  return written;
}

}  // namespace audio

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

namespace {

// Index after one code, and after both codes of a byte (the step index does not depend
// on the prediction, so a whole byte moves it with one lookup).
constexpr int NextIndex(int index, int code) {
  return std::clamp(index + kAdpcmIndexAdjust[code], 0, 48);
}

constexpr auto kIndexAfterCode = [] {
  std::array<uint8_t, 49 * 16> table{};
  for (int index = 0; index < 49; ++index)
    for (int code = 0; code < 16; ++code) table[index * 16 + code] = static_cast<uint8_t>(NextIndex(index, code));
  return table;
}();

constexpr auto kIndexAfterByte = [] {
  std::array<uint8_t, 49 * 256> table{};
  for (int index = 0; index < 49; ++index)
    for (int byte = 0; byte < 256; ++byte)
      table[index * 256 + byte] = static_cast<uint8_t>(NextIndex(NextIndex(index, byte >> 4), byte & 15));
  return table;
}();

// 1 for the two bytes whose codes alternate 0/8 inside the byte.
constexpr auto kMayAlternate = [] {
  std::array<uint8_t, 256> table{};
  table[0x08] = table[0x80] = 1;
  return table;
}();

// The state of a decoding run, kept in locals (registers) for a whole block: the output
// is written through a byte pointer, which may alias anything, so fields of an
// AdpcmState would otherwise be reloaded after every store.
struct DecodeRegisters {
  int predicted;
  int index;
  int last;
  int alternations;
  uint8_t* out;
  int clamps = 0;

  // One code with the alternation rule: the general path.
  void DecodeCounting(int code) {
    predicted = std::clamp(predicted + kDifference[index * 16 + code], 0, 4095);
    *out++ = static_cast<uint8_t>(predicted >> 4);
    index = kIndexAfterCode[index * 16 + code];
    alternations = Alternates(last, code) ? alternations + 1 : 0;
    last = code;
    if (alternations == kAdpcmAlternationReset) {
      // The index adjustment of a 0 or 8 code is -1, so adjusting the reset index
      // first and resetting afterwards comes to the same state.
      predicted = 2048;
      index = 0;
      last = 0;
      alternations = 0;
    }
  }

  // Adds a difference and clamps. With kRareClamps the clamp is a branch, which costs
  // nothing while the signal stays inside the range (speech almost always does) and a
  // misprediction each time it leaves; otherwise it is branch-free.
  template <bool kRareClamps>
  void Add(int diff) {
    predicted += diff;
    if constexpr (kRareClamps) {
      if (static_cast<unsigned>(predicted) > 4095u) [[unlikely]] {
        predicted = predicted < 0 ? 0 : 4095;
        ++clamps;
      }
    } else {
      predicted = predicted < 0 ? 0 : predicted;
      predicted = predicted > 4095 ? 4095 : predicted;
    }
  }

  // The alternation rule can only matter for a byte 0x08 or 0x80 (whose two codes
  // alternate) or while a run is being counted. Any other byte with no run in
  // progress leaves the count at 0 whatever its codes: either its high code does not
  // alternate with the previous one, or it does (count 1) and its low code, which is
  // not the high one's partner, ends the run again. Such bytes take the short path.
  template <bool kRareClamps>
  void DecodeBlock(const uint8_t* in, const uint8_t* end) {
    for (; in != end; ++in) {
      const int byte = *in;
      if ((alternations | kMayAlternate[byte]) != 0) [[unlikely]] {
        DecodeCounting(byte >> 4);
        DecodeCounting(byte & 15);
        continue;
      }
      const int high = byte >> 4, low = byte & 15;
      const int middle = kIndexAfterCode[index * 16 + high];
      const int first = kDifference[index * 16 + high];
      const int second = kDifference[middle * 16 + low];
      index = kIndexAfterByte[index * 256 + byte];
      Add<kRareClamps>(first);
      out[0] = static_cast<uint8_t>(predicted >> 4);
      Add<kRareClamps>(second);
      out[1] = static_cast<uint8_t>(predicted >> 4);
      out += 2;
      last = low;
    }
  }
};

}  // namespace

// The hot path of every VOX play. It decodes in blocks and picks the clamping style
// of each block: the branching one while clamps stay rare (voice), the branch-free one
// for a while after a block that clamped often (random or overloaded data).
void AdpcmDecode(AdpcmState& s, std::span<const uint8_t> codes, uint8_t* out) {
  DecodeRegisters r{s.predicted, s.stepIndex, s.lastCode, s.altCount, out};
  constexpr size_t kBlock = 256;
  constexpr int kBranchFreeBlocks = 16;
  int branchFree = 0;  // blocks still to decode branch-free
  for (size_t at = 0; at < codes.size(); at += kBlock) {
    const uint8_t* begin = codes.data() + at;
    const uint8_t* end = begin + std::min(kBlock, codes.size() - at);
    if (branchFree > 0) {
      r.DecodeBlock<false>(begin, end);
      --branchFree;
    } else {
      r.clamps = 0;
      r.DecodeBlock<true>(begin, end);
      if (r.clamps > 2) branchFree = kBranchFreeBlocks;
    }
  }
  s.predicted = r.predicted;
  s.stepIndex = r.index;
  s.step = kAdpcmStepTable[r.index];
  s.lastCode = r.last;
  s.altCount = r.alternations;
}

// The same steps as AdpcmEncodeSample with the state in locals and the three tests
// made without branches (their outcome is as random as the signal).
size_t AdpcmEncoder::Encode(std::span<const uint8_t> samples, uint8_t* out) {
  int predicted = state.predicted;
  int index = state.stepIndex;
  int last = state.lastCode;
  int alternations = state.altCount;

  auto encode = [&](int sample) {
    const int step = kAdpcmStepTable[index];
    int d = sample * 16 - predicted;
    const int negative = d < 0;
    d = negative ? -d : d;
    const int b2 = d >= step;
    d -= step & -b2;
    const int b1 = d >= (step >> 1);
    d -= (step >> 1) & -b1;
    const int b0 = d >= (step >> 2);
    const int code = negative << 3 | b2 << 2 | b1 << 1 | b0;
    predicted = std::clamp(predicted + kDifference[index * 16 + code], 0, 4095);
    index = kIndexAfterCode[index * 16 + code];
    alternations = Alternates(last, code) ? alternations + 1 : 0;
    last = code;
    if (alternations == kAdpcmAlternationReset) [[unlikely]] {
      predicted = 2048;
      index = 0;
      last = 0;
      alternations = 0;
    }
    return code;
  };

  size_t written = 0;
  size_t i = 0;
  if (pendingCode >= 0 && !samples.empty()) {
    out[written++] = static_cast<uint8_t>(pendingCode << 4 | encode(samples[i++]));
    pendingCode = -1;
  }
  for (; i + 1 < samples.size(); i += 2) {
    const int high = encode(samples[i]);
    out[written++] = static_cast<uint8_t>(high << 4 | encode(samples[i + 1]));
  }
  if (i < samples.size()) pendingCode = encode(samples[i]);

  state.predicted = predicted;
  state.stepIndex = index;
  state.step = kAdpcmStepTable[index];
  state.lastCode = last;
  state.altCount = alternations;
  return written;
}

}  // namespace audio

// Tone synthesis: the sine table, the list check and the sample generator.
#include "audio/tone_synth.h"

#include <cmath>
#include <numbers>

namespace audio {

namespace {

std::array<int8_t, 1024> BuildSineTable() {
  std::array<int8_t, 1024> table{};
  for (std::size_t k = 0; k < table.size(); ++k) {
    // trunc gives "cut toward zero".
    double v = std::trunc(128.0 * std::sin(2.0 * std::numbers::pi * static_cast<double>(k) / 1024.0));
    if (v > 127.0) v = 127.0;
    if (v < -128.0) v = -128.0;
    table[k] = static_cast<int8_t>(v);
  }
  // The last entry is -1 rather than the 0 the rule gives (the table's historic value).
  table[1023] = -1;
  return table;
}

bool InRange(int v, int max) { return v >= 0 && v <= max; }

// One component of a sample: (sine x amplitude) >> 4 kept to 8 bits.
int8_t Part(int freq, int amp, std::uint64_t i) {
  const std::uint64_t step = static_cast<std::uint64_t>(freq) * 10240 / kToneRate;
  const std::size_t index = static_cast<std::size_t>((step * i / 10) % 1024);
  return static_cast<int8_t>((kToneSineTable[index] * amp) >> 4);
}

}  // namespace

// Built once at start-up: std::sin is not a constant expression for every compiler.
const std::array<int8_t, 1024> kToneSineTable = BuildSineTable();

bool ToneListValid(std::span<const Tone> tones) {
  for (const Tone& t : tones) {
    if (t.durationMs < 0) return false;
    if (t.freq1 == 0) continue;
    if (!InRange(t.freq1, kMaxToneFrequency) || !InRange(t.freq2, kMaxToneFrequency)) return false;
    if (!InRange(t.amp1, kMaxToneAmplitude) || !InRange(t.amp2, kMaxToneAmplitude)) return false;
    if (t.amp1 + t.amp2 > kMaxToneAmplitude) return false;
    if (t.durationMs > kMaxToneDurationMs) return false;
  }
  return true;
}

std::uint64_t ToneListSamples(std::span<const Tone> tones) {
  std::uint64_t total = 0;
  for (const Tone& t : tones) total += static_cast<std::uint64_t>(t.durationMs) * (kToneRate / 1000);
  return total;
}

std::size_t ToneGenerator::Fill(std::span<std::uint8_t> out) {
  std::size_t n = 0;
  while (n < out.size() && tone_ < tones_.size()) {
    const Tone& t = tones_[tone_];
    const std::uint64_t length = static_cast<std::uint64_t>(t.durationMs) * (kToneRate / 1000);
    for (; sample_ < length && n < out.size(); ++sample_, ++n) {
      if (t.freq1 == 0) {
        out[n] = 128;
        continue;
      }
      int v = Part(t.freq1, t.amp1, sample_) + 128;
      if (t.freq2 != 0) v += Part(t.freq2, t.amp2, sample_);
      out[n] = static_cast<std::uint8_t>(v);
    }
    if (sample_ >= length) {
      ++tone_;
      sample_ = 0;
    }
  }
  return n;
}

}  // namespace audio

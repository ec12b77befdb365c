// Tone synthesis for the sound card: a list of tones (single, dual or silence) turned
// into 8-bit unsigned PCM at 8000 samples per second, one buffer at a time.
//
// Each sample is read from a 1024-entry signed sine table at a phase that advances by
// a fixed integer step per sample; the product step x sample number is taken in 64
// bits, because a tone may last an hour and 32 bits overflow after some 52 seconds at
// 4000 Hz.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace audio {

inline constexpr int kToneRate = 8000;
inline constexpr int kMaxToneFrequency = 4000;
inline constexpr int kMaxToneAmplitude = 16;  // sixteenths of full scale
inline constexpr int kMaxToneDurationMs = 3'600'000;

// One step of a tone list. freq1 0 is silence; freq2 0 a single tone.
struct Tone {
  int freq1 = 0;
  int freq2 = 0;
  int amp1 = 0;
  int amp2 = 0;
  int durationMs = 0;
};

// entry k = 128 x sin(2 pi k / 1024) cut toward zero and kept to -128..127, except
// entry 1023, which is -1.
extern const std::array<int8_t, 1024> kToneSineTable;

// True when every tone can be played: a sounding tone needs frequencies and amplitudes
// within 0..limits, amplitudes summing to at most 16 and a duration of at most an
// hour. A silence passes with any other values, but no tone may have a negative
// duration. The sound card refuses the whole list otherwise.
[[nodiscard]] bool ToneListValid(std::span<const Tone> tones);

// Samples the list produces (duration x 8 per tone).
[[nodiscard]] std::uint64_t ToneListSamples(std::span<const Tone> tones);

// Streams a valid tone list as samples, filling buffers across tone boundaries.
class ToneGenerator {
 public:
  explicit ToneGenerator(std::vector<Tone> tones) : tones_(std::move(tones)) {}

  // Writes up to out.size() samples and returns the count; 0 once the list is done.
  std::size_t Fill(std::span<std::uint8_t> out);

 private:
  std::vector<Tone> tones_;
  std::size_t tone_ = 0;     // tone being played
  std::uint64_t sample_ = 0;  // sample number within it
};

}  // namespace audio

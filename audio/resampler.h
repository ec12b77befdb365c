// Sample-rate conversion for the tools and the demo: one streaming resampler (libsoxr,
// high quality, any ratio) over mono float samples, and the 8-bit and 16-bit sample
// conversions around it.
//
// Input is fed in blocks of any size and output comes out in blocks as it is ready, so
// a long file passes through in constant memory. Equal rates pass samples through
// untouched, so a file already at the wanted rate converts bit for bit.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace audio {

class Resampler {
 public:
  // Receives each block of output samples.
  using Sink = std::function<void(std::span<const float> samples)>;

  // A resampler from one positive rate to another; the library's error text when it
  // cannot make one.
  [[nodiscard]] static std::expected<Resampler, std::string> Create(double fromRate, double toRate);

  Resampler(Resampler&&) noexcept;
  Resampler& operator=(Resampler&&) noexcept;
  ~Resampler();

  // Resamples the next input samples; the output so far goes to sink.
  void Process(std::span<const float> in, const Sink& sink);
  // Ends the input: the samples still held back (the filter's delay) go to sink.
  void Finish(const Sink& sink);

 private:
  struct State;
  explicit Resampler(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;  // null when the rates are equal
};

// 8-bit unsigned linear samples (offset 128) as floats in [-1, 1), and back with
// rounding to the nearest step and clipping.
[[nodiscard]] inline float Pcm8ToFloat(uint8_t sample) { return (static_cast<float>(sample) - 128.0f) / 128.0f; }
[[nodiscard]] uint8_t FloatToPcm8(float sample);
// The same for 16-bit signed samples.
[[nodiscard]] int16_t FloatToPcm16(float sample);

// Triangular dither of one 8-bit step, for converting quiet recordings to 8 bits
// without the distortion of plain rounding. Deterministic: the same input gives the
// same output.
class Dither8 {
 public:
  [[nodiscard]] float Next();

 private:
  uint32_t state_ = 0x2545F491u;
  [[nodiscard]] float Uniform();
};

// 8-bit unsigned samples from one rate to another, appended to out as they come.
class Pcm8Resampler {
 public:
  [[nodiscard]] static std::expected<Pcm8Resampler, std::string> Create(double fromRate, double toRate);
  void Process(std::span<const uint8_t> in, std::vector<uint8_t>& out);
  void Finish(std::vector<uint8_t>& out);

 private:
  explicit Pcm8Resampler(Resampler resampler) : resampler_(std::move(resampler)) {}
  Resampler resampler_;
  std::vector<float> block_;
};

}  // namespace audio

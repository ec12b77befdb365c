// A streaming rate converter from the synthesiser's 22050 Hz to a line's rate, with
// the low-pass that keeps the upper band from folding back (libsoxr).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct soxr;

namespace speech {

inline constexpr int kSynthesisRate = 22050;

class Resampler {
 public:
  // nullptr when libsoxr cannot make the converter.
  static std::unique_ptr<Resampler> Create(int output_rate);
  ~Resampler();
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  // Appends the converted samples of `input` to `output`.
  void Process(std::span<const std::int16_t> input, std::vector<std::int16_t>& output);
  // Appends what the filter still holds; the stream ends.
  void Drain(std::vector<std::int16_t>& output);

 private:
  Resampler(soxr* handle, int output_rate) : handle_(handle), output_rate_(output_rate) {}
  soxr* handle_;
  int output_rate_;
};

}  // namespace speech

// The mapper's conversion from one wave format to another: the source's bytes
// decoded to 16-bit samples (PCM directly, other tags through their installed codec),
// resampled when the rates differ, and encoded in the target format. Streaming: each
// call takes any number of bytes, and state (a codec's predictor, the resampler's
// phase, half a sample) carries to the next call until Reset.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "platform/wave/wave.h"

namespace platform::wave_internal {

// Linear interpolation between the frames around each output instant.
class Resampler {
 public:
  Resampler(DWORD from_rate, DWORD to_rate, int channels);
  void Process(std::span<const std::int16_t> in, std::vector<std::int16_t>& out);
  void Reset();

 private:
  std::uint64_t step_;  // input frames per output frame, 32.32 fixed point
  int channels_;
  std::uint64_t position_;  // of the next output, counted from the previous frame
  std::vector<std::int16_t> previous_;
};

class FormatConverter {
 public:
  // Both formats must be well-formed PCM or installed codec formats with the same
  // channel count.
  FormatConverter(const WAVEFORMATEX& from, const WAVEFORMATEX& to);
  // Appends the converted bytes to out.
  void Convert(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out);
  void Reset();

 private:
  void Decode(std::span<const std::uint8_t> in, std::vector<std::int16_t>& out);
  void Encode(std::span<const std::int16_t> in, std::vector<std::uint8_t>& out);

  WAVEFORMATEX from_;
  WAVEFORMATEX to_;
  std::function<void(std::span<const std::uint8_t>, std::vector<std::int16_t>&)> decoder_;
  std::function<void(std::span<const std::int16_t>, std::vector<std::uint8_t>&)> encoder_;
  std::unique_ptr<Resampler> resampler_;
  std::vector<std::uint8_t> partial_;  // bytes of an incomplete 16-bit sample
  std::vector<std::int16_t> samples_;
  std::vector<std::int16_t> resampled_;
};

}  // namespace platform::wave_internal

// Format conversion for the mapper.
#include "platform/wave/converter.h"

#include "platform/wave/codecs.h"

namespace platform::wave_internal {

// Example: from 22050 Hz to 44100 Hz gives a step of 0x80000000, which is half an input frame per
// output frame.
Resampler::Resampler(DWORD from_rate, DWORD to_rate, int channels)
    : step_((static_cast<std::uint64_t>(from_rate) << 32) / to_rate), channels_(channels) {
  Reset();
}

void Resampler::Reset() {
  // The first output lands on the first input frame; the frame "before" it is silence.
  position_ = std::uint64_t{1} << 32;
  previous_.assign(static_cast<std::size_t>(channels_), 0);
}

void Resampler::Process(std::span<const std::int16_t> in, std::vector<std::int16_t>& out) {
  const std::size_t c = static_cast<std::size_t>(channels_);
  const std::uint64_t frames = in.size() / c;
  // Frame k of the virtual sequence: k = 0 is the previous call's last frame, k >= 1
  // the frames of this call.
  auto frame = [&](std::uint64_t k, std::size_t ch) -> std::int64_t {
    return k == 0 ? previous_[ch] : in[(k - 1) * c + ch];
  };
  // Each output needs frames k and k+1. With 3 input frames, a step of 0.5 and a start at 1.0,
  // outputs fall at 1.0, 1.5, 2.0 and 2.5. The loop stops at 3.0, because frame 4 arrives only
  // with the next call.
  while ((position_ >> 32) + 1 <= frames) {
    const std::uint64_t k = position_ >> 32;
    const std::int64_t fraction = static_cast<std::int64_t>(position_ & 0xFFFFFFFFu);
    for (std::size_t ch = 0; ch < c; ++ch) {
      const std::int64_t a = frame(k, ch);
      const std::int64_t b = frame(k + 1, ch);
      // Computes a + (b - a) * fraction / 2^32. The difference is below 2^17 and the fraction
      // below 2^32, so the product fits in 64 bits.
      out.push_back(static_cast<std::int16_t>(a + (((b - a) * fraction) >> 32)));
    }
    position_ += step_;
  }
  if (frames > 0) {
    for (std::size_t ch = 0; ch < c; ++ch) previous_[ch] = in[(frames - 1) * c + ch];
    // Rebases the position so this call's last frame becomes frame 0 of the next call. In the
    // example, 3.0 becomes 0.0, which lands exactly on that saved frame. An empty input leaves the
    // state as it was.
    position_ -= frames << 32;
  }
}

FormatConverter::FormatConverter(const WAVEFORMATEX& from, const WAVEFORMATEX& to) : from_(from), to_(to) {
  Reset();
}

void FormatConverter::Reset() {
  decoder_ = nullptr;
  encoder_ = nullptr;
  if (from_.wFormatTag != WAVE_FORMAT_PCM) {
    // A tag with no installed codec leaves decoder_ empty, and Decode then yields no samples for
    // that format.
    if (auto codec = FindCodec(from_.wFormatTag)) decoder_ = codec->make_decoder();
  }
  if (to_.wFormatTag != WAVE_FORMAT_PCM) {
    if (auto codec = FindCodec(to_.wFormatTag)) encoder_ = codec->make_encoder();
  }
  // A fresh resampler restarts both the phase and the saved frame.
  resampler_.reset();
  if (from_.nSamplesPerSec != to_.nSamplesPerSec) {
    resampler_ = std::make_unique<Resampler>(from_.nSamplesPerSec, to_.nSamplesPerSec, from_.nChannels);
  }
  partial_.clear();
}

void FormatConverter::Decode(std::span<const std::uint8_t> in, std::vector<std::int16_t>& out) {
  if (from_.wFormatTag != WAVE_FORMAT_PCM) {
    if (decoder_) decoder_(in, out);
    return;
  }
  if (from_.wBitsPerSample == 8) {
    // 8-bit PCM is unsigned, with 128 as silence: 0 gives -32768, 128 gives 0 and 255 gives 32512.
    for (std::uint8_t u : in) out.push_back(static_cast<std::int16_t>((u - 128) * 256));
    return;
  }
  // Samples are little-endian. A trailing odd byte waits in partial_ until the next call completes
  // it.
  for (std::uint8_t b : in) {
    partial_.push_back(b);
    if (partial_.size() == 2) {
      out.push_back(static_cast<std::int16_t>(partial_[0] | (partial_[1] << 8)));
      partial_.clear();
    }
  }
}

void FormatConverter::Encode(std::span<const std::int16_t> in, std::vector<std::uint8_t>& out) {
  if (to_.wFormatTag != WAVE_FORMAT_PCM) {
    if (encoder_) encoder_(in, out);
    return;
  }
  if (to_.wBitsPerSample == 8) {
    // An arithmetic shift: the 8-bit sample is the 16-bit one's top byte, offset.
    for (std::int16_t s : in) out.push_back(static_cast<std::uint8_t>((s >> 8) + 128));
    return;
  }
  for (std::int16_t s : in) {
    // Low byte first. The unsigned cast keeps the two's-complement bits, so -2 is written as 0xFE,
    // 0xFF.
    const auto u = static_cast<std::uint16_t>(s);
    out.push_back(static_cast<std::uint8_t>(u & 0xFF));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
  }
}

void FormatConverter::Convert(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out) {
  // samples_ and resampled_ are members reused between calls. Converted bytes are appended to out
  // and never replace what it holds.
  samples_.clear();
  Decode(in, samples_);
  if (resampler_ == nullptr) {
    Encode(samples_, out);
    return;
  }
  resampled_.clear();
  resampler_->Process(samples_, resampled_);
  Encode(resampled_, out);
}

}  // namespace platform::wave_internal

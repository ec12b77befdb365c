// The streaming resampler over libsoxr.
#include "audio/resampler.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>

namespace audio {

namespace {

// Output is taken in blocks of this many samples.
constexpr size_t kOutputBlock = 8192;

struct SoxrDelete {
  void operator()(soxr_t soxr) const { soxr_delete(soxr); }
};

}  // namespace

struct Resampler::State {
  std::unique_ptr<soxr, SoxrDelete> handle;
  std::vector<float> out = std::vector<float>(kOutputBlock);
};

std::expected<Resampler, std::string> Resampler::Create(double fromRate, double toRate) {
  if (!(fromRate > 0) || !(toRate > 0)) return std::unexpected("sample rates must be positive");
  if (fromRate == toRate) return Resampler(nullptr);
  // High quality: a flat passband to 91% of the lower Nyquist frequency and the
  // stopband 120 dB down, far below what 8-bit or 16-bit samples can show.
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  soxr_error_t error = nullptr;
  soxr_t soxr = soxr_create(fromRate, toRate, 1, &error, &io, &quality, &runtime);
  if (error) {
    soxr_delete(soxr);
    return std::unexpected(std::string("cannot resample: ") + error);
  }
  auto state = std::make_unique<State>();
  state->handle.reset(soxr);
  return Resampler(std::move(state));
}

Resampler::Resampler(std::unique_ptr<State> state) : state_(std::move(state)) {}
Resampler::Resampler(Resampler&&) noexcept = default;
Resampler& Resampler::operator=(Resampler&&) noexcept = default;
Resampler::~Resampler() = default;

void Resampler::Process(std::span<const float> in, const Sink& sink) {
  if (!state_) {
    if (!in.empty()) sink(in);
    return;
  }
  // The library takes as much input as it has room for; the rest goes in the next
  // round, after the output is passed on.
  while (!in.empty()) {
    size_t used = 0, made = 0;
    soxr_process(state_->handle.get(), in.data(), in.size(), &used, state_->out.data(), state_->out.size(), &made);
    if (made > 0) sink({state_->out.data(), made});
    in = in.subspan(used);
    if (used == 0 && made == 0) break;
  }
}

void Resampler::Finish(const Sink& sink) {
  if (!state_) return;
  for (;;) {
    size_t used = 0, made = 0;
    soxr_process(state_->handle.get(), nullptr, 0, &used, state_->out.data(), state_->out.size(), &made);
    if (made == 0) return;
    sink({state_->out.data(), made});
  }
}

uint8_t FloatToPcm8(float sample) {
  return static_cast<uint8_t>(std::clamp(std::lrint(sample * 128.0f) + 128, 0L, 255L));
}

int16_t FloatToPcm16(float sample) {
  return static_cast<int16_t>(std::clamp(std::lrint(sample * 32768.0f), -32768L, 32767L));
}

float Dither8::Uniform() {
  // xorshift32: plenty for noise that only has to be white and uncorrelated.
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return static_cast<float>(state_) * (1.0f / 4294967296.0f);
}

float Dither8::Next() { return (Uniform() - Uniform()) / 128.0f; }

std::expected<Pcm8Resampler, std::string> Pcm8Resampler::Create(double fromRate, double toRate) {
  auto resampler = Resampler::Create(fromRate, toRate);
  if (!resampler) return std::unexpected(resampler.error());
  return Pcm8Resampler(std::move(*resampler));
}

void Pcm8Resampler::Process(std::span<const uint8_t> in, std::vector<uint8_t>& out) {
  block_.resize(in.size());
  std::transform(in.begin(), in.end(), block_.begin(), Pcm8ToFloat);
  resampler_.Process(block_, [&](std::span<const float> samples) {
    for (const float s : samples) out.push_back(FloatToPcm8(s));
  });
}

void Pcm8Resampler::Finish(std::vector<uint8_t>& out) {
  resampler_.Finish([&](std::span<const float> samples) {
    for (const float s : samples) out.push_back(FloatToPcm8(s));
  });
}

}  // namespace audio

// libsoxr behind Resampler; see resampler.h.
#include "runtimes/speech/src/resampler.h"

#include <soxr.h>

#include <algorithm>

namespace speech {

std::unique_ptr<Resampler> Resampler::Create(int output_rate) {
  soxr_error_t error = nullptr;
  soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
  // Medium quality: a steep enough low-pass for telephone rates at a fraction of the
  // synthesiser's own cost.
  soxr_quality_spec_t quality = soxr_quality_spec(SOXR_MQ, 0);
  soxr_t handle = soxr_create(kSynthesisRate, output_rate, 1, &error, &io, &quality, nullptr);
  if (error || !handle) return nullptr;
  return std::unique_ptr<Resampler>(new Resampler(handle, output_rate));
}

Resampler::~Resampler() { soxr_delete(handle_); }

void Resampler::Process(std::span<const std::int16_t> input, std::vector<std::int16_t>& output) {
  // libsoxr slows down badly on one large call (its input queue is moved for every
  // block it takes); blocks of this size keep it at its streaming speed.
  constexpr std::size_t kBlock = 4096;
  const std::size_t room = kBlock * static_cast<std::size_t>(output_rate_) / kSynthesisRate + 64;
  std::size_t done_in = 0;
  while (done_in < input.size()) {
    std::size_t block = std::min(kBlock, input.size() - done_in);
    std::size_t base = output.size();
    output.resize(base + room);
    std::size_t used = 0;
    std::size_t made = 0;
    soxr_process(handle_, input.data() + done_in, block, &used, output.data() + base, room, &made);
    output.resize(base + made);
    done_in += used;
    if (used == 0 && made == 0) break;
  }
}

void Resampler::Drain(std::vector<std::int16_t>& output) {
  constexpr std::size_t kRoom = 1024;
  for (;;) {
    std::size_t base = output.size();
    output.resize(base + kRoom);
    std::size_t made = 0;
    soxr_process(handle_, nullptr, 0, nullptr, output.data() + base, kRoom, &made);
    output.resize(base + made);
    if (made == 0) break;
  }
}

}  // namespace speech

// Encoding of a WAVE file into VOX data: mono samples, gain, resampling, 8-bit
// rounding, and the record path's converter.
#include "audio/wave_to_vox.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/converter.h"
#include "audio/resampler.h"
#include "audio/vox_format.h"

namespace audio {

namespace {

// Samples read at a time: a long file streams through blocks of this size.
constexpr size_t kBlock = 1 << 14;

// The samples of one block: no more than the file holds, so a short prompt costs no
// more memory and reading than its own data, and at least one, so a file whose data
// chunk is empty still reads to its end.
size_t BlockSamples(const WaveSource& source) {
  const WaveSourceFormat& format = source.format();
  const uint64_t frames = format.blockAlign == 0 ? 0 : format.dataPresent / format.blockAlign;
  return static_cast<size_t>(std::clamp<uint64_t>(frames, 1, kBlock));
}

// The largest magnitude of the source's mono samples (a first pass over the data).
std::expected<float, std::string> Peak(WaveSource& source) {
  std::vector<float> block(BlockSamples(source));
  float peak = 0;
  for (;;) {
    auto got = source.ReadMono(block);
    if (!got) return std::unexpected(got.error());
    if (*got == 0) break;
    for (size_t i = 0; i < *got; ++i) peak = std::max(peak, std::fabs(block[i]));
  }
  if (auto rewound = source.Rewind(); !rewound) return std::unexpected(rewound.error());
  return peak;
}

}  // namespace

std::expected<uint64_t, std::string> WaveToVox(WaveSource& source, int fileType, bool aLaw,
                                               const VoxEncodeOptions& options, const VoxSink& sink) {
  if (!source.undecodable().empty()) return std::unexpected(source.undecodable());
  float gain = static_cast<float>(std::pow(10.0, options.gainDb / 20));
  if (options.normalizePeakDb) {
    auto peak = Peak(source);
    if (!peak) return std::unexpected(peak.error());
    gain = *peak > 0 ? static_cast<float>(std::pow(10.0, *options.normalizePeakDb / 20)) / *peak : 1.0f;
  }
  const VoxDeviceFormat device = VoxFormatForFileType(fileType, aLaw);
  auto resampler = Resampler::Create(source.format().rate, device.deviceRate);
  if (!resampler) return std::unexpected(resampler.error());

  VoxConverter converter;
  converter.Reset(device.format);
  Dither8 dither;
  std::vector<float> mono(BlockSamples(source));
  std::vector<uint8_t> samples, vox;
  uint64_t total = 0;
  bool sinkRefused = false;
  const Resampler::Sink encode = [&](std::span<const float> block) {
    if (sinkRefused) return;
    samples.resize(block.size());
    for (size_t i = 0; i < block.size(); ++i)
      samples[i] = FloatToPcm8(options.dither ? block[i] + dither.Next() : block[i]);
    vox.resize(samples.size());
    const size_t n = converter.compress(samples, vox.data());
    if (n > 0 && !sink({vox.data(), n})) sinkRefused = true;
    total += n;
  };
  for (;;) {
    auto got = source.ReadMono(mono);
    if (!got) return std::unexpected(got.error());
    if (*got == 0) break;
    if (gain != 1.0f)
      for (size_t i = 0; i < *got; ++i) mono[i] *= gain;
    resampler->Process({mono.data(), *got}, encode);
    if (sinkRefused) return std::unexpected("the VOX data could not be written");
  }
  resampler->Finish(encode);
  if (sinkRefused) return std::unexpected("the VOX data could not be written");
  return total;
}

}  // namespace audio

// Encoding of a linear WAVE file into VOX data through the record path's converter.
#include "audio/wave_to_vox.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "audio/converter.h"
#include "audio/vox_format.h"

namespace audio {

std::string CheckPcmForVox(const WaveFormat& f, int fileType) {
  char text[160];
  if (f.wFormatTag != kWaveTagPcm || f.wBitsPerSample != 8 || f.nChannels != 1) {
    std::snprintf(text, sizeof text, "needs 8-bit unsigned mono PCM, the file has tag %s, %u bits, %u channels",
                  WaveTagName(f.wFormatTag).c_str(), f.wBitsPerSample, f.nChannels);
    return text;
  }
  const int rate = VoxFormatForFileType(fileType, false).deviceRate;
  if (f.nSamplesPerSec != static_cast<uint32_t>(rate)) {
    std::snprintf(text, sizeof text, "is %u Hz, type %d needs %d Hz", f.nSamplesPerSec, fileType, rate);
    return text;
  }
  return {};
}

std::expected<uint64_t, std::string> WaveToVox(WaveReader& reader, int fileType, bool aLaw,
                                               const VoxSink& sink) {
  if (std::string why = CheckPcmForVox(reader.format(), fileType); !why.empty()) return std::unexpected(why);
  VoxConverter converter;
  converter.Reset(VoxFormatForFileType(fileType, aLaw).format);
  // Blocks of up to 64 KB, no larger than the data the file holds: a short file
  // costs no more than it brings.
  constexpr size_t kBlock = 1 << 16;
  const size_t block = std::clamp<size_t>(reader.dataPresent() - reader.delivered(), 1, kBlock);
  std::vector<uint8_t> samples(block), vox(block);
  uint64_t total = 0;
  for (;;) {
    size_t got = 0;
    bool end = false;
    if (reader.Read(samples, got, end) != 0) return std::unexpected("cannot read the WAVE data");
    const size_t n = converter.compress({samples.data(), got}, vox.data());
    if (n > 0 && !sink({vox.data(), n})) return std::unexpected("the VOX data could not be written");
    total += n;
    if (end || got == 0) return total;
  }
}

}  // namespace audio

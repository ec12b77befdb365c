// VOX decoding: the first input byte picks the layout and the output block size, the
// rest is the VOX data. Decoded whole as a prompt is, and pulled through the sound
// card's streaming converter in odd-sized blocks; the same bytes are also fed to the
// record direction as linear samples.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "audio/adpcm.h"
#include "audio/converter.h"
#include "audio/vox_format.h"
#include "phrases/vox_pcm.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int fileType = data[0] & 3;
  const bool aLaw = (data[0] & 4) != 0;
  const std::size_t block = 1 + (data[0] >> 3);
  const std::span<const std::uint8_t> vox(data + 1, size - 1);

  audio::AdpcmState state;
  std::vector<std::uint8_t> samples;
  qrvlx::DecodeVox(fileType, vox, state, samples, aLaw);

  const audio::VoxDeviceFormat device = audio::VoxFormatForFileType(fileType, aLaw);
  audio::VoxConverter converter;
  std::size_t offset = 0;
  audio::SourceReader reader = [&](std::span<std::uint8_t> buffer, std::size_t& got, bool& end) {
    got = std::min(buffer.size(), vox.size() - offset);
    std::copy_n(vox.begin() + static_cast<std::ptrdiff_t>(offset), got, buffer.begin());
    offset += got;
    end = offset == vox.size();
    return 0;
  };
  std::vector<std::uint8_t> work(4096);
  if (converter.VoxToWavInit(device.format, reader, work) == 0) {
    std::vector<std::uint8_t> out(block);
    for (bool done = false; !done;) {
      std::size_t produced = 0;
      if (converter.fill(out, produced, done) != 0) break;
    }
  }

  std::vector<std::uint8_t> linear(vox.begin(), vox.end());
  std::vector<std::uint8_t> encoded(linear.size());
  converter.Reset(device.format);
  (void)converter.compress(linear, encoded.data());
  return 0;
}

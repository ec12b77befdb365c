// Conversions between VOX data and 8-bit linear samples.
#include "phrases/vox_pcm.h"

#include "audio/g711.h"
#include "audio/vox_format.h"

namespace qrvlx {

void DecodeVox(int voxType, std::span<const std::uint8_t> data, audio::AdpcmState& state,
               std::vector<std::uint8_t>& out, bool aLaw) {
  // Samples are appended after what out already holds, so successive calls build one continuous
  // buffer.
  const std::size_t start = out.size();
  if (voxType == audio::kVoxTypeCompanded6k || voxType == audio::kVoxTypeCompanded8k) {
    out.resize(start + data.size());
    audio::CompandExpand(aLaw ? audio::kLawAlaw : audio::kLawMulaw, data, out.data() + start);
  } else {
    // ADPCM packs two samples per byte, so n input bytes give 2n samples; the companded types give
    // one sample per byte.
    out.resize(start + 2 * data.size());
    audio::AdpcmDecode(state, data, out.data() + start);
  }
}

std::vector<std::uint8_t> EncodeVox(int voxType, std::span<const std::uint8_t> samples, bool aLaw) {
  if (voxType == audio::kVoxTypeCompanded6k || voxType == audio::kVoxTypeCompanded8k) {
    std::vector<std::uint8_t> out(samples.begin(), samples.end());
    audio::CompandCompress(aLaw ? audio::kLawAlaw : audio::kLawMulaw, out);
    return out;
  }
  audio::AdpcmEncoder encoder;
  // Sized for one byte per two samples, rounded up for an odd count (5 samples need 3 bytes), then
  // cut to the count Encode returns.
  std::vector<std::uint8_t> out((samples.size() + 1) / 2);
  out.resize(encoder.Encode(samples, out.data()));
  return out;
}

}  // namespace qrvlx

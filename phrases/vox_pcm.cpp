// Conversions between VOX data and 8-bit linear samples.
#include "phrases/vox_pcm.h"

#include "audio/g711.h"
#include "audio/vox_format.h"

namespace qrvlx {

void DecodeVox(int voxType, std::span<const std::uint8_t> data, audio::AdpcmState& state,
               std::vector<std::uint8_t>& out, bool aLaw) {
  const std::size_t start = out.size();
  if (voxType == audio::kVoxTypeCompanded6k || voxType == audio::kVoxTypeCompanded8k) {
    out.resize(start + data.size());
    audio::CompandExpand(aLaw ? audio::kLawAlaw : audio::kLawMulaw, data, out.data() + start);
  } else {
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
  std::vector<std::uint8_t> out((samples.size() + 1) / 2);
  out.resize(encoder.Encode(samples, out.data()));
  return out;
}

std::vector<std::uint8_t> ResampleLinear(std::span<const std::uint8_t> in, int fromRate, int toRate) {
  if (fromRate == toRate || in.empty()) return {in.begin(), in.end()};
  const std::size_t count = std::size_t((std::uint64_t(in.size()) * std::uint64_t(toRate)) / std::uint64_t(fromRate));
  std::vector<std::uint8_t> out(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t pos = std::uint64_t(i) * std::uint64_t(fromRate);  // in units of 1/toRate samples
    const std::size_t k = std::size_t(pos / std::uint64_t(toRate));
    const std::uint64_t frac = pos % std::uint64_t(toRate);
    const int a = in[k];
    const int b = k + 1 < in.size() ? in[k + 1] : a;
    out[i] = std::uint8_t(a + (b - a) * std::int64_t(frac) / toRate);
  }
  return out;
}

}  // namespace qrvlx

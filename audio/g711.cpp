// G.711 table passes over blocks of samples.
#include "audio/g711.h"

#include <cstring>

#include "audio/vox_format.h"

namespace audio {

namespace {

// Each output byte is the table entry indexed by the input byte. Every byte is read before its
// slot is written, so in and out may be the same buffer.
void Translate(const std::array<uint8_t, 256>& table, const uint8_t* in, size_t n, uint8_t* out) {
  for (size_t i = 0; i < n; ++i) out[i] = table[in[i]];
}

}  // namespace

void CompandExpand(int law, std::span<const uint8_t> in, uint8_t* out) {
  if (law == kLawAlaw) {
    Translate(kAlawToLinear, in.data(), in.size(), out);
  } else if (law == kLawMulaw) {
    Translate(kMulawToLinear, in.data(), in.size(), out);
  } else if (out != in.data() && !in.empty()) {
    std::memmove(out, in.data(), in.size());
  }
}

void CompandCompress(int law, std::span<uint8_t> samples) {
  if (law == kLawAlaw) {
    Translate(kLinearToAlaw, samples.data(), samples.size(), samples.data());
  } else if (law == kLawMulaw) {
    Translate(kLinearToMulaw, samples.data(), samples.size(), samples.data());
  }
}

}  // namespace audio

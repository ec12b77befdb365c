// VOX data of the four headerless layouts to and from 8-bit unsigned linear samples,
// for the prompt-file tools and the phrase renderer.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "audio/adpcm.h"

namespace qrvlx {

// Decodes VOX bytes of a type (0-3) and appends the samples to out. The ADPCM state
// carries over between calls, as it does between the segments of one list play.
// Companded types use mu-law unless aLaw is set.
void DecodeVox(int voxType, std::span<const std::uint8_t> data, audio::AdpcmState& state,
               std::vector<std::uint8_t>& out, bool aLaw = false);

// Encodes samples as a whole VOX stream of a type (ADPCM from the reset state).
[[nodiscard]] std::vector<std::uint8_t> EncodeVox(int voxType, std::span<const std::uint8_t> samples,
                                                  bool aLaw = false);

}  // namespace qrvlx

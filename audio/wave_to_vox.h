// Encoding of a linear WAVE file into VOX data, for tools and prompt building.
//
// A VOX file of type 0 to 3 is made from 8-bit unsigned mono PCM at the type's rate
// (6000 Hz for 0 and 2, 8000 Hz for 1 and 3), encoded exactly as the sound card's
// record path would encode the same samples (ADPCM, or A-law / polarity-inverted
// mu-law for the 8-bit types). Nothing is resampled.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>

#include "audio/wave_file.h"

namespace audio {

// Why a format cannot become VOX of fileType ("needs 8-bit unsigned mono PCM, the
// file has tag MULAW, 8 bits, 1 channels", "is 11025 Hz, type 1 needs 8000 Hz"), or an
// empty text when it can.
[[nodiscard]] std::string CheckPcmForVox(const WaveFormat& format, int fileType);

// Receives each block of VOX bytes; returns false to stop (a failed write).
using VoxSink = std::function<bool(std::span<const uint8_t> bytes)>;

// Streams the rest of reader's data chunk into VOX bytes for sink, in blocks, and
// returns the number of VOX bytes produced, or the reason it stopped: a format
// CheckPcmForVox refuses, "cannot read the WAVE data", or "the VOX data could not be
// written" when the sink refused. aLaw picks A-law over mu-law for types 2 and 3. An
// odd last ADPCM sample, which has no full byte, is dropped.
[[nodiscard]] std::expected<uint64_t, std::string> WaveToVox(WaveReader& reader, int fileType, bool aLaw,
                                                             const VoxSink& sink);

}  // namespace audio

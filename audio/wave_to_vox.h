// Encoding of a WAVE file into VOX data, for tools and prompt building.
//
// Any file WaveSource reads becomes VOX of type 0 to 3: its channels mixed to mono,
// an optional gain or peak normalisation applied, resampled to the type's rate (6000
// Hz for 0 and 2, 8000 Hz for 1 and 3), rounded to 8-bit linear samples (optionally
// dithered) and encoded exactly as the sound card's record path encodes them (ADPCM,
// or A-law / polarity-inverted mu-law for the 8-bit types). An 8-bit mono PCM file at
// the type's rate, without gain or dither, passes unchanged into the encoder.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "audio/wave_source.h"

namespace audio {

struct VoxEncodeOptions {
  double gainDb = 0;
  // When set, the gain that brings the file's peak to this level (dB of full scale,
  // at most 0); a silent file stays as it is.
  std::optional<double> normalizePeakDb;
  bool dither = false;
};

// Receives each block of VOX bytes; returns false to stop (a failed write).
using VoxSink = std::function<bool(std::span<const uint8_t> bytes)>;

// Streams the source's data chunk into VOX bytes for sink, in blocks, and returns the
// number of VOX bytes produced, or the reason it stopped: a format the source cannot
// decode, a read error, or "the VOX data could not be written" when the sink refused.
// aLaw picks A-law over mu-law for types 2 and 3. An odd last ADPCM sample, which has
// no full byte, is dropped.
[[nodiscard]] std::expected<uint64_t, std::string> WaveToVox(WaveSource& source, int fileType, bool aLaw,
                                                             const VoxEncodeOptions& options, const VoxSink& sink);

}  // namespace audio

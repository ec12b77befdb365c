// The streaming converter between VOX data and the sound card's 8-bit linear PCM.
//
// Play pulls: VoxToWavInit stores a source reader and a work buffer, then each fill()
// call produces up to one device buffer of linear samples, asking the reader for raw
// VOX bytes as it needs them. Record pushes: compress() turns captured samples into
// VOX bytes before each file write. One ADPCM state serves both directions; it is
// reset by VoxToWavInit and Reset (once per file, or once for a whole segment list,
// whose segments then decode as one stream).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "audio/adpcm.h"
#include "audio/vox_format.h"

namespace audio {

// Fills up to buffer.size() bytes of raw VOX data, sets got to the count delivered
// and end to true when the source is exhausted. Returns 0, or a non-zero code that
// ends the conversion (fill() hands it back to its caller).
using SourceReader = std::function<int(std::span<uint8_t> buffer, size_t& got, bool& end)>;

class VoxConverter {
 public:
  // VoxToWavInit's result for a format record it refuses.
  static constexpr int kBadFormat = 3;
  // fill()'s result when the converter is not active.
  static constexpr int kNotActive = 2;

  // Resets the ADPCM state, stores the format, the reader and the work buffer (any
  // non-empty size; the engine passes its 4096-byte file buffer) and activates the
  // expand direction. Returns 0, or kBadFormat when rateCode is not 1 or 2 or coding
  // is not 1 or 2; the caller reports that as error 20091 "VoxToWavInit()=%d".
  [[nodiscard]] int VoxToWavInit(const VoxFormat& format, SourceReader reader,
                                 std::span<uint8_t> workBuffer);

  // Writes up to out.size() bytes of 8-bit linear PCM into out and sets produced.
  // Returns 0; kNotActive when not active; or the reader's non-zero code. done
  // becomes true (and the converter inactive) at the end of the data, on a reader
  // failure or empty delivery, and for an empty out. Any out size works: an ADPCM
  // byte whose second sample does not fit keeps that sample for the next call.
  [[nodiscard]] int fill(std::span<uint8_t> out, size_t& produced, bool& done);

  // Record start: resets the ADPCM state and loads the format for compress().
  void Reset(const VoxFormat& format);

  // Turns captured 8-bit linear samples into VOX bytes at out and returns how many
  // were written: for ADPCM one byte per two samples (an odd sample waits for the
  // next call), for 8-bit codings one per sample. The companding pass runs in place
  // on samples first. out needs room for samples.size() bytes.
  size_t compress(std::span<uint8_t> samples, uint8_t* out);

  // Ends the expand direction (the engine stops).
  void Deactivate() { active_ = false; }

  [[nodiscard]] bool active() const { return active_; }
  [[nodiscard]] const AdpcmState& state() const { return codec_.state; }
  [[nodiscard]] const VoxFormat& format() const { return format_; }

 private:
  void Expand(const uint8_t* in, size_t n, uint8_t* out);

  VoxFormat format_;
  AdpcmEncoder codec_;  // its state is the one ADPCM state of both directions
  SourceReader reader_;
  std::span<uint8_t> work_;
  size_t held_ = 0;
  size_t consumed_ = 0;
  bool end_ = false;
  bool active_ = false;
  bool hasPendingSample_ = false;
  uint8_t pendingSample_ = 0;
};

}  // namespace audio

// The sound card's play sources: a VOX file through the converter, a list of VOX
// file regions as one stream, the data chunk of a WAVE file, and a tone list.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "audio/converter.h"
#include "audio/stream_ends.h"
#include "audio/tone_synth.h"
#include "audio/wave_file.h"

namespace audio {

// A region of an open VOX file: `length` bytes from `offset`.
struct VoxRegion {
  int fd = -1;
  long offset = 0;
  long length = 0;
};

// VOX data expanded to 8-bit PCM by the converter; the raw bytes come from a reader
// (the file from its current position, or a region list).
class VoxPlaySource : public PlaySource {
 public:
  // Returns the converter's result (0, or VoxConverter::kBadFormat).
  [[nodiscard]] int Init(const VoxFormat& format, SourceReader reader, std::span<std::uint8_t> ioBuffer);
  std::size_t Read(std::span<std::uint8_t> out) override;
  void Close() override;

 private:
  VoxConverter converter_;
  bool done_ = false;
};

// The raw-byte reader of an open file from its current position (the file stays the
// caller's).
[[nodiscard]] SourceReader FileReader(int fd);

// The regions of a list, read one after the other as one stream. Each region's file
// is attached (a descriptor of its own) before the play and released when the region
// is exhausted or unreadable, or when the list closes.
class VoxRegionList {
 public:
  // Attaches every region; on failure releases those attached and returns the file
  // layer error code (for "mmOpen failed wErrorRet=%u"), else 0.
  [[nodiscard]] unsigned Attach(std::span<const VoxRegion> regions);
  // SourceReader shape: the next bytes of the current region.
  int Read(std::span<std::uint8_t> buffer, std::size_t& got, bool& end);
  void Close();
  ~VoxRegionList() { Close(); }

 private:
  struct Attached {
    int fd = -1;
    long offset = 0;
    long length = 0;
    long taken = 0;
  };
  void Release(Attached& region);

  std::vector<Attached> regions_;
  std::size_t current_ = 0;
};

// The data chunk of a WAVE file opened for play; closes the reader on Close.
class WavePlaySource : public PlaySource {
 public:
  explicit WavePlaySource(WaveReader reader) : reader_(std::move(reader)) {}
  std::size_t Read(std::span<std::uint8_t> out) override;
  void Close() override;

 private:
  WaveReader reader_;
  bool closed_ = false;
};

// A tone list at 8000 samples per second.
class TonePlaySource : public PlaySource {
 public:
  explicit TonePlaySource(std::vector<Tone> tones) : generator_(std::move(tones)) {}
  std::size_t Read(std::span<std::uint8_t> out) override { return generator_.Fill(out); }
  void Close() override {}

 private:
  ToneGenerator generator_;
};

}  // namespace audio

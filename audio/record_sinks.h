// The sound card's record sinks: VOX data compressed by the converter into an open
// file, and a WAVE file through its appender.
#pragma once

#include <cstdint>
#include <span>

#include "audio/converter.h"
#include "audio/stream_ends.h"
#include "audio/wave_file.h"

namespace audio {

// Compresses captured 8-bit PCM into the file I/O buffer and writes it at the
// file's current position (the file stays the caller's). A short write fails.
class VoxRecordSink : public RecordSink {
 public:
  VoxRecordSink(int fd, const VoxFormat& format, std::span<std::uint8_t> ioBuffer);
  bool Write(std::span<std::uint8_t> captured) override;
  void Close() override {}

 private:
  int fd_;
  VoxConverter converter_;
  std::span<std::uint8_t> io_;
};

// Appends captured bytes to a WAVE file, its header kept valid; closes the writer.
class WaveRecordSink : public RecordSink {
 public:
  explicit WaveRecordSink(WaveWriter writer) : writer_(std::move(writer)) {}
  bool Write(std::span<std::uint8_t> captured) override { return !closed_ && writer_.Append(captured) == 0; }
  void Close() override;

 private:
  WaveWriter writer_;
  bool closed_ = false;
};

}  // namespace audio

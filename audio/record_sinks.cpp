// The record sinks of the sound card.
#include "audio/record_sinks.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace audio {

VoxRecordSink::VoxRecordSink(int fd, const VoxFormat& format, std::span<std::uint8_t> ioBuffer)
    : fd_(fd), io_(ioBuffer) {
  converter_.Reset(format);
}

bool VoxRecordSink::Write(std::span<std::uint8_t> captured) {
  // compress() needs room for one output byte per sample: go in pieces of the buffer.
  while (!captured.empty()) {
    const std::size_t piece = std::min(captured.size(), io_.size());
    const std::size_t bytes = converter_.compress(captured.first(piece), io_.data());
    captured = captured.subspan(piece);
    std::size_t written = 0;
    while (written < bytes) {
      const ssize_t n = ::write(fd_, io_.data() + written, bytes - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      written += static_cast<std::size_t>(n);
    }
  }
  return true;
}

void WaveRecordSink::Close() {
  if (closed_) return;
  closed_ = true;
  (void)writer_.Close();
}

}  // namespace audio

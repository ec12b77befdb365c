// WAVE headers for captures and recordings, and finding the data chunk of a WAVE file.
#pragma once

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/riff/riff_chunks.h"

namespace dlgsim {

// RIFF header, an 18-byte "fmt " chunk (cbSize 0) and the "data" chunk header.
inline constexpr long kWaveHeaderSize = 46;

inline std::array<std::uint8_t, kWaveHeaderSize> WaveHeader(int tag, int rate, int bits,
                                                            std::uint32_t data_size) {
  std::array<std::uint8_t, kWaveHeaderSize> h{};
  auto put32 = [&h](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) h[static_cast<std::size_t>(at + i)] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  auto put16 = [&h](int at, std::uint32_t v) {
    h[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(v);
    h[static_cast<std::size_t>(at + 1)] = static_cast<std::uint8_t>(v >> 8);
  };
  std::memcpy(h.data(), "RIFF", 4);
  put32(4, static_cast<std::uint32_t>(kWaveHeaderSize - 8) + data_size);
  std::memcpy(h.data() + 8, "WAVEfmt ", 8);
  put32(16, 18);
  put16(20, static_cast<std::uint32_t>(tag));
  put16(22, 1);
  put32(24, static_cast<std::uint32_t>(rate));
  put32(28, static_cast<std::uint32_t>(rate * bits / 8));
  put16(32, static_cast<std::uint32_t>(bits >= 8 ? bits / 8 : 1));
  put16(34, static_cast<std::uint32_t>(bits));
  put16(36, 0);
  std::memcpy(h.data() + 38, "data", 4);
  put32(42, data_size);
  return h;
}

struct WaveInfo {
  long data_offset = 0;
  long data_size = 0;
};

// Finds the data chunk of a RIFF WAVE file that starts at offset; false when it is
// none (or has no data chunk).
inline bool ReadWaveInfo(int fd, long offset, WaveInfo& info) {
  auto read_at = [fd](std::int64_t at, std::uint8_t* buffer, std::size_t count) -> std::int64_t {
    return pread(fd, buffer, count, static_cast<off_t>(at));
  };
  std::uint8_t head[12];
  if (read_at(offset, head, 12) != 12 || platform::riff::Get32(head) != platform::riff::kRiff ||
      platform::riff::Get32(head + 8) != platform::riff::kWave)
    return false;
  constexpr std::int64_t kToTheEnd = INT64_MAX / 2;
  auto data = platform::riff::FindChunk(read_at, offset + 12, kToTheEnd, platform::riff::kData);
  if (!data) return false;
  info.data_offset = static_cast<long>(data->dataStart);
  info.data_size = static_cast<long>(data->size);
  return true;
}

}  // namespace dlgsim

// WAVE headers for captures and recordings, and finding the data chunk of a WAVE file.
#pragma once

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>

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

// Walks the chunks of a RIFF WAVE file that starts at offset; false when it is none.
inline bool ReadWaveInfo(int fd, long offset, WaveInfo& info) {
  std::uint8_t head[12];
  if (pread(fd, head, 12, offset) != 12 || std::memcmp(head, "RIFF", 4) != 0 ||
      std::memcmp(head + 8, "WAVE", 4) != 0)
    return false;
  long at = offset + 12;
  for (int i = 0; i < 64; ++i) {
    std::uint8_t ch[8];
    if (pread(fd, ch, 8, at) != 8) return false;
    long size = static_cast<long>(ch[4] | (ch[5] << 8) | (ch[6] << 16) | (static_cast<std::uint32_t>(ch[7]) << 24));
    if (std::memcmp(ch, "data", 4) == 0) {
      info.data_offset = at + 8;
      info.data_size = size;
      return true;
    }
    at += 8 + size + (size & 1);
  }
  return false;
}

}  // namespace dlgsim

// The RIFF WAVE container as the file driver reads and writes it: the 44-byte header
// of a PCM file whose sizes are rewritten as it grows, and the fmt and data chunks of
// a file to read.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/wave/wave.h"

namespace platform::wave_internal {

inline constexpr std::size_t kWavHeaderSize = 44;

// The header of a PCM file holding `data_bytes`.
std::array<std::uint8_t, kWavHeaderSize> WavHeader(const WAVEFORMATEX& format, std::uint32_t data_bytes);

struct WavData {
  WAVEFORMATEX format;
  std::uint64_t offset = 0;  // of the first data byte
  std::uint64_t size = 0;    // data bytes present in the file
};

// The format and data of a WAVE file; nullopt when it is not one (no RIFF WAVE
// header, no fmt chunk of at least 16 bytes before the data chunk, no data chunk).
std::optional<WavData> ReadWavLayout(const std::filesystem::path& path);

}  // namespace platform::wave_internal

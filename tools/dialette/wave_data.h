// WAVE files as the simulator reads and writes them: the format record and the
// data bytes, nothing else.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "platform/wave/wave.h"

namespace dialette {

struct WaveData {
  platform::WAVEFORMATEX format;
  std::vector<std::uint8_t> data;
};

// The fmt and data chunks of a RIFF WAVE image; nullopt when it is not one.
std::optional<WaveData> ParseWave(std::span<const std::uint8_t> bytes);
std::optional<WaveData> ReadWave(const std::filesystem::path& path);
// Just the format: read from the head of a file that may still be growing.
std::optional<platform::WAVEFORMATEX> ReadWaveFormat(const std::filesystem::path& path);
// A 44-byte-header PCM file image of the data.
std::vector<std::uint8_t> WaveImage(const WaveData& wave);

}  // namespace dialette

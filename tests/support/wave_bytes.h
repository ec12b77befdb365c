// Bytes for test fixtures: pseudo-random audio, building a small WAVE file, finding
// the data chunk of one, and moving bytes to and from files.
#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

namespace testing_support {

using Bytes = std::vector<unsigned char>;

// n pseudo-random bytes from a seed: audio that no conversion passes unchanged by chance.
Bytes Noise(std::size_t n, unsigned seed);
// An 8-bit mono WAVE file of the format tag (1: PCM) at the rate, holding the data.
Bytes Wave(const Bytes& data, unsigned rate, unsigned tag = 1);
// The data chunk of a WAVE file (empty when it has none; cut short at the file's end).
Bytes DataChunk(const Bytes& file);

void Write(const std::filesystem::path& path, const Bytes& bytes);
Bytes Read(const std::filesystem::path& path);

}  // namespace testing_support

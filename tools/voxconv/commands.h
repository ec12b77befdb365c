// The voxconv commands. Each returns the process exit status (0 success, 1
// failure) and writes its messages to standard error, its report to standard output.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "audio/wave_to_vox.h"

namespace voxconv {

// Law of the 8-bit VOX types 2 and 3.
enum class Law { kMulaw, kAlaw };

// What decode writes: 8 or 16-bit PCM, at the type's rate (rate 0) or another.
struct DecodeOptions {
  int bits = 8;
  uint32_t rate = 0;
};

// VOX of type 0-3 to a mono PCM WAVE.
int Decode(int type, Law law, const DecodeOptions& options, const std::filesystem::path& in,
           const std::filesystem::path& out);

// A WAVE file of any common format, rate and channel count to VOX of type 0-3.
int Encode(int type, Law law, const audio::VoxEncodeOptions& options, const std::filesystem::path& in,
           const std::filesystem::path& out);

// The file's own format, and what a telephony board makes of it.
int Info(const std::filesystem::path& file);

// WAVE files in the formats a board plays, decoded and joined in order into one 8-bit
// PCM WAVE at 8000 Hz; an input in any other format fails the whole command.
int Join(const std::filesystem::path& out, const std::vector<std::filesystem::path>& inputs);

}  // namespace voxconv

// The voxconv commands. Each returns the process exit status (0 success, 1
// failure) and writes its messages to standard error, its report to standard output.
#pragma once

#include <filesystem>
#include <vector>

namespace voxconv {

// Law of the 8-bit VOX types 2 and 3.
enum class Law { kMulaw, kAlaw };

// VOX of type 0-3 to an 8-bit unsigned PCM WAVE at the type's rate.
int Decode(int type, Law law, const std::filesystem::path& in, const std::filesystem::path& out);

// An 8-bit unsigned mono PCM WAVE at the type's rate to VOX of type 0-3.
int Encode(int type, Law law, const std::filesystem::path& in, const std::filesystem::path& out);

// What a telephony board makes of a WAVE file, or the error it gets.
int Info(const std::filesystem::path& file);

// WAVE files in the formats a board plays, decoded and joined in order into one 8-bit
// PCM WAVE at 8000 Hz; an input in any other format fails the whole command.
int Join(const std::filesystem::path& out, const std::vector<std::filesystem::path>& inputs);

}  // namespace voxconv

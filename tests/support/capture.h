// What the simulated board's far end captured on a line: its capture folder holds a
// WAVE per play and a capture.log with a line per capture ("<ms> <kind> <file>
// <format> <bytes> ...").
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/wave_bytes.h"

namespace testing_support {

// The bytes heard of the longest play in the capture folder, and its format (empty
// when nothing was played).
Bytes LongestCapturedPlay(const std::filesystem::path& capture_dir, std::string* format);

}  // namespace testing_support

// Pieces shared by the files of the log writer.
#pragma once

#include <cstddef>

// Room for the thread part of a prefix (LogLinePrefix's output).
inline constexpr std::size_t kLinePrefixSize = 32;

// Frees the calling thread's and process's numbers (LogExit).
void ReleaseLogNumbers();

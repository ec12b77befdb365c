// Errors of the WAVE file layer: the error record, its error numbers and the texts of
// the file layer's error codes.
#pragma once

#include <string>

namespace audio {

// An error number with its text, ready for ReportError.
struct WaveError {
  int code = 0;
  std::string text;
};

inline constexpr int kErrWaveFile = 20092;             // every file failure of play/record
inline constexpr int kErrUnsupportedWave = 20024;      // board classification: rate or tag
inline constexpr int kErrInvalidWaveFileType = 20999;  // "Invalid Wave FileType=%d"

// File layer error codes used by the chunk walker.
inline constexpr unsigned kFileErrNotFound = 257;
inline constexpr unsigned kFileErrOutOfMemory = 258;
inline constexpr unsigned kFileErrCannotOpen = 259;
inline constexpr unsigned kFileErrCannotClose = 260;
inline constexpr unsigned kFileErrCannotRead = 261;
inline constexpr unsigned kFileErrCannotWrite = 262;
inline constexpr unsigned kFileErrCannotSeek = 263;
inline constexpr unsigned kFileErrChunkNotFound = 265;
inline constexpr unsigned kFileErrProtected = 268;
inline constexpr unsigned kFileErrNoHandles = 271;

// Text of a file layer error code: 257 "file not found" ... 272 "default error file
// error", any other "default error".
const char* FileErrorText(unsigned code);

// The file layer code for an errno value from open().
unsigned FileErrorFromErrno(int err);

}  // namespace audio

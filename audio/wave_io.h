// The file operations the WAVE layer goes through.
//
// Every read, write, seek, open and close of the WAVE layer passes through one of these
// tables, so a test can hand in a table whose write fails half-way through a recording
// and check that what was captured stays a valid file.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace audio {

struct WaveFileOps {
  int (*open)(const char* path, int flags, mode_t mode);  // fd, or -1 with errno
  int (*close)(int fd);
  ssize_t (*read)(int fd, void* buffer, size_t count);
  ssize_t (*write)(int fd, const void* buffer, size_t count);
  off_t (*seek)(int fd, off_t offset, int whence);
};

// The real POSIX calls (read and write retried on EINTR).
const WaveFileOps& PosixWaveFileOps();

}  // namespace audio

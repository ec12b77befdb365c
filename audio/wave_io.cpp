// The POSIX table of WAVE file operations.
#include "audio/wave_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace audio {

namespace {

// Fills WaveFileOps with the POSIX calls: open always adds O_CLOEXEC so descriptors do not pass to
// executed programs, read and write are repeated while a signal interrupts them, and close and
// lseek go straight through.
int Open(const char* path, int flags, mode_t mode) { return ::open(path, flags | O_CLOEXEC, mode); }

ssize_t Read(int fd, void* buffer, size_t count) {
  ssize_t n;
  do n = ::read(fd, buffer, count);
  while (n < 0 && errno == EINTR);
  return n;
}

ssize_t Write(int fd, const void* buffer, size_t count) {
  ssize_t n;
  do n = ::write(fd, buffer, count);
  while (n < 0 && errno == EINTR);
  return n;
}

constexpr WaveFileOps kPosix = {Open, ::close, Read, Write, ::lseek};

}  // namespace

const WaveFileOps& PosixWaveFileOps() { return kPosix; }

}  // namespace audio

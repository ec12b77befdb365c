// The system calls of the file layer and the mailslots, through one table.
//
// Every open, read, write, positioned write, seek, truncate, flush, close and send these stand-ins make
// goes through the table in force, so a test can put in a table whose write stops
// half-way or whose send fails, and check that the layers above (the log, the
// request protocol) keep their files and messages whole. Outside tests the table
// holds the real calls.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace platform {

struct SystemCalls {
  int (*open)(const char* path, int flags, mode_t mode);  // fd, or -1 with errno
  int (*close)(int fd);
  ssize_t (*read)(int fd, void* buffer, size_t count);
  ssize_t (*write)(int fd, const void* buffer, size_t count);
  ssize_t (*pwrite)(int fd, const void* buffer, size_t count, off_t offset);  // leaves the position alone
  off_t (*lseek)(int fd, off_t offset, int whence);
  int (*ftruncate)(int fd, off_t length);
  int (*fdatasync)(int fd);
  ssize_t (*send)(int fd, const void* buffer, size_t count, int flags);
};

// The real calls.
const SystemCalls& RealSystemCalls();
// The table in force.
const SystemCalls& Sys();

// Test hook: puts `calls` in force while the object lives, then the table before
// it. `calls` must outlive the object; replacements are made by one test at a time.
class ScopedSystemCalls {
 public:
  explicit ScopedSystemCalls(const SystemCalls& calls);
  ~ScopedSystemCalls();
  ScopedSystemCalls(const ScopedSystemCalls&) = delete;
  ScopedSystemCalls& operator=(const ScopedSystemCalls&) = delete;

 private:
  const SystemCalls* previous_;
};

}  // namespace platform

// A one-byte signal between a test and its child process over an inherited pipe.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace testing_support {

class PipeSignal {
 public:
  PipeSignal() {
    if (::pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
  }
  ~PipeSignal() {
    for (int fd : fds_) {
      if (fd >= 0) ::close(fd);
    }
  }
  PipeSignal(const PipeSignal&) = delete;
  PipeSignal& operator=(const PipeSignal&) = delete;

  // Arguments that name the pipe to a child.
  std::string read_fd() const { return std::to_string(fds_[0]); }
  std::string write_fd() const { return std::to_string(fds_[1]); }

  bool Send(char c = '!') const { return Send(fds_[1], c); }
  // Waits for one byte; returns it, or 0 when the writer went away.
  char Receive() const { return Receive(fds_[0]); }

  static bool Send(int fd, char c) { return ::write(fd, &c, 1) == 1; }
  static char Receive(int fd) {
    char c = 0;
    return ::read(fd, &c, 1) == 1 ? c : 0;
  }

 private:
  int fds_[2];
};

}  // namespace testing_support

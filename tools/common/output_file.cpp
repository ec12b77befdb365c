// Output files written to a temporary name and renamed on success.
#include "output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace voxconv {

namespace {

// The temporary file of the running conversion, for the signal handler. One
// conversion runs per process.
char g_temporary[4096];

extern "C" void RemoveTemporaryAndExit(int signal) {
  if (g_temporary[0] != '\0') unlink(g_temporary);
  _exit(128 + signal);
}

void InstallHandlers() {
  struct sigaction action {};
  action.sa_handler = RemoveTemporaryAndExit;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

}  // namespace

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Create(const std::filesystem::path& target, std::string& error) {
  target_ = target;
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::string name = ".";
  name += target.filename().string();
  name += ".XXXXXX";
  temporary_ = (folder / name).string();
  if (temporary_.size() >= sizeof g_temporary) {
    error = "output path too long";
    return false;
  }
  InstallHandlers();
  fd_ = mkstemp(temporary_.data());
  if (fd_ < 0) {
    error = "cannot create a file in " + folder.string() + ": " + std::strerror(errno);
    temporary_.clear();
    return false;
  }
  std::memcpy(g_temporary, temporary_.c_str(), temporary_.size() + 1);
  // mkstemp makes the file private; give it the permissions a plain create would.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd_, 0666 & ~mask);
  return true;
}

bool OutputFile::Commit(std::string& error) {
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) {
    error = "cannot write " + target_.string() + ": " + std::strerror(errno);
    Discard();
    return false;
  }
  if (rename(temporary_.c_str(), target_.c_str()) != 0) {
    error = "cannot create " + target_.string() + ": " + std::strerror(errno);
    Discard();
    return false;
  }
  temporary_.clear();
  g_temporary[0] = '\0';
  return true;
}

void OutputFile::Discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
  g_temporary[0] = '\0';
}

}  // namespace voxconv

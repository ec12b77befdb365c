// Output files written to a temporary name and renamed on success.
#include "tools/common/output_file.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace tools {

namespace {

// The temporary file of the running tool, for the signal handler. One output is
// written at a time per process.
char g_temporary[PATH_MAX];

extern "C" void RemoveTemporaryAndExit(int signal) {
  if (g_temporary[0] != '\0') unlink(g_temporary);
  _exit(128 + signal);
}

void InstallHandlers() {
  struct sigaction action {};
  action.sa_handler = RemoveTemporaryAndExit;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(signal, &action, nullptr);
  std::signal(SIGXFSZ, SIG_IGN);
}

// Follows a chain of symbolic links to the name the data must go to; a name that is
// no link (or a missing file) is its own destination. Loops end after the hop
// limit the kernel also uses, and the last name reached is taken.
std::filesystem::path Destination(std::filesystem::path path) {
  constexpr int kMaxHops = 40;
  for (int hop = 0; hop < kMaxHops; ++hop) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) break;
    std::filesystem::path next = std::filesystem::read_symlink(path, ec);
    if (ec) break;
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return path;
}

// The longest file name a folder accepts (255 on every Linux file system in use).
constexpr std::size_t kNameMax = NAME_MAX;
constexpr std::string_view kTemporarySuffix = ".XXXXXX";

}  // namespace

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Create(const std::filesystem::path& target, std::string& error) {
  shown_ = target.string();
  target_ = Destination(target);
  std::filesystem::path folder = target_.parent_path();
  if (folder.empty()) folder = ".";
  // A hidden sibling: "." + the name + ".XXXXXX", the name shortened so that a target
  // whose own name is near the limit still gets a temporary name that fits.
  std::string name = target_.filename().string();
  name.resize(std::min(name.size(), kNameMax - 1 - kTemporarySuffix.size()));
  temporary_ = (folder / ("." + name + std::string(kTemporarySuffix))).string();
  if (temporary_.size() >= sizeof g_temporary) {
    error = "cannot write " + shown_ + ": " + std::strerror(ENAMETOOLONG);
    temporary_.clear();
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
  // mkstemp makes the file private; give it the permissions the target has, or those
  // a plain create would give.
  struct stat existing {};
  if (stat(target_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    fchmod(fd_, existing.st_mode & 07777);
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd_, 0666 & ~mask);
  }
  return true;
}

bool OutputFile::Write(std::span<const std::uint8_t> bytes, std::string& error) {
  const std::uint8_t* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = write(fd_, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = "cannot write " + shown_ + ": " + std::strerror(n < 0 ? errno : ENOSPC);
      return false;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

bool OutputFile::Commit(std::string& error) {
  const int fd = fd_;
  fd_ = -1;
  // The data must be on the disk before the rename makes it the target: after a
  // crash the target is either the old file or the whole new one.
  int failure = fsync(fd) == 0 ? 0 : errno;
  if (close(fd) != 0 && failure == 0) failure = errno;
  if (failure != 0) {
    error = "cannot write " + shown_ + ": " + std::strerror(failure);
    Discard();
    return false;
  }
  if (rename(temporary_.c_str(), target_.c_str()) != 0) {
    error = "cannot create " + shown_ + ": " + std::strerror(errno);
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

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat sa {}, sb {};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace tools

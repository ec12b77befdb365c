// The file layer over POSIX descriptors.
#include "platform/kernel/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "platform/kernel/system_calls.h"

namespace platform {
namespace {

// Stores the Windows code of err as the last error and returns its negation. The negative result
// lets callers of the long-returning methods tell failure from a byte count.
long Fail(int err) { return -static_cast<long>(SetLastErrorFromErrno(err)); }

// Writes all `count` bytes through `write_once(from, size, done)`, which writes once
// and answers like write(2). A short write goes on where it stopped; a failure after
// some bytes reports those bytes, and the next write reports the error.
template <typename WriteOnce>
long WriteAll(const char* bytes, std::size_t count, WriteOnce write_once) {
  // done counts bytes written so far. It is passed on so a positional writer can add it to its
  // offset.
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = write_once(bytes + done, count - done, done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (done > 0) break;
      return Fail(errno);
    }
    // A write of zero bytes ends the loop instead of retrying forever.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

}  // namespace

// A close error at destruction has nowhere to go and is dropped.
File::~File() { (void)close(); }

// The source is left at -1, so its destructor closes nothing and the descriptor has one owner.
File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), share_(other.share_) {}

// The self check keeps a self-move from closing the descriptor it would then take over.
File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    (void)close();
    fd_ = std::exchange(other.fd_, -1);
    share_ = other.share_;
  }
  return *this;
}

std::expected<File, DWORD> File::Open(const std::filesystem::path& path, DWORD access,
                                      DWORD share, DWORD creation) {
  int flags = O_CLOEXEC;
  bool reading = (access & GENERIC_READ) != 0;
  bool writing = (access & GENERIC_WRITE) != 0;
  // Access with neither GENERIC_READ nor GENERIC_WRITE opens read-only.
  flags |= reading && writing ? O_RDWR : writing ? O_WRONLY : O_RDONLY;
  // CREATE_NEW fails on an existing file (O_EXCL). OPEN_ALWAYS creates only when missing.
  // TRUNCATE_EXISTING empties an existing file only. Any other value is rejected before touching
  // the file system.
  switch (creation) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return std::unexpected(ERROR_INVALID_PARAMETER);
  }
  if ((creation == CREATE_ALWAYS || creation == TRUNCATE_EXISTING) && !writing) {
    // Emptying needs write access to the descriptor; the caller's handle stays read-only.
    flags = (flags & ~O_ACCMODE) | O_RDWR;
  }
  int fd;
  do {
    fd = Sys().open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    DWORD code = ErrorFromErrno(errno);
    // Windows reports an existing file under CREATE_NEW as ERROR_FILE_EXISTS rather than
    // ERROR_ALREADY_EXISTS.
    if (code == ERROR_ALREADY_EXISTS && creation == CREATE_NEW) code = ERROR_FILE_EXISTS;
    // ENOENT caused by a missing folder becomes ERROR_PATH_NOT_FOUND. For example, "a/b.txt" with
    // no folder "a" gives that code, while a missing file in an existing folder stays
    // ERROR_FILE_NOT_FOUND.
    if (code == ERROR_FILE_NOT_FOUND && path.has_parent_path() &&
        !std::filesystem::is_directory(path.parent_path())) {
      code = ERROR_PATH_NOT_FOUND;
    }
    SetLastError(code);
    return std::unexpected(code);
  }
  File file;
  file.fd_ = fd;
  file.share_ = share;
  SetLastError(ERROR_SUCCESS);
  return file;
}

// Returns 0 at end of file, the bytes read otherwise, and a negated error code on failure.
long File::Read(void* buffer, std::size_t count) {
  if (fd_ < 0) return Fail(EBADF);
  ssize_t n;
  do {
    n = Sys().read(fd_, buffer, count);
  } while (n < 0 && errno == EINTR);
  return n < 0 ? Fail(errno) : static_cast<long>(n);
}

long File::Write(const void* buffer, std::size_t count) {
  if (fd_ < 0) return Fail(EBADF);
  const char* bytes = static_cast<const char*>(buffer);
  // The offset argument is ignored, since write advances the file position itself.
  return WriteAll(bytes, count, [&](const char* from, std::size_t size, std::size_t) { return Sys().write(fd_, from, size); });
}

long File::WriteAt(std::int64_t offset, const void* buffer, std::size_t count) {
  if (fd_ < 0) return Fail(EBADF);
  if (offset < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return -static_cast<long>(ERROR_NEGATIVE_SEEK);
  }
  const char* bytes = static_cast<const char*>(buffer);
  // Each retry writes at offset + done. pwrite does not move the file position, so a later Read or
  // Write is unaffected.
  return WriteAll(bytes, count, [&](const char* from, std::size_t size, std::size_t done) {
    return Sys().pwrite(fd_, from, size, static_cast<off_t>(offset) + static_cast<off_t>(done));
  });
}

std::int64_t File::Seek(std::int64_t offset, int origin) {
  if (fd_ < 0) return Fail(EBADF);
  int whence = origin == FILE_BEGIN ? SEEK_SET : origin == FILE_CURRENT ? SEEK_CUR
               : origin == FILE_END ? SEEK_END : -1;
  // An origin other than the three FILE_ constants fails with the code for EINVAL.
  if (whence < 0) return Fail(EINVAL);
  off_t pos = Sys().lseek(fd_, static_cast<off_t>(offset), whence);
  if (pos < 0) {
    // lseek gives EINVAL when the resulting position would be negative. For example, Seek(-10,
    // FILE_BEGIN) fails with ERROR_NEGATIVE_SEEK.
    if (errno == EINVAL) {
      SetLastError(ERROR_NEGATIVE_SEEK);
      return -static_cast<std::int64_t>(ERROR_NEGATIVE_SEEK);
    }
    return Fail(errno);
  }
  return pos;
}

std::int64_t File::Size() const {
  if (fd_ < 0) return Fail(EBADF);
  struct stat st{};
  if (fstat(fd_, &st) != 0) return Fail(errno);
  return st.st_size;
}

// Cuts or extends the file to the current position. After Seek(100, FILE_BEGIN) the file is 100
// bytes long.
long File::Truncate() {
  if (fd_ < 0) return Fail(EBADF);
  off_t pos = Sys().lseek(fd_, 0, SEEK_CUR);
  if (pos < 0) return Fail(errno);
  if (Sys().ftruncate(fd_, pos) != 0) return Fail(errno);
  return 0;
}

// fdatasync pushes data to storage but may skip metadata that is not needed to read it back.
long File::Flush() {
  if (fd_ < 0) return Fail(EBADF);
  if (Sys().fdatasync(fd_) != 0) return Fail(errno);
  return 0;
}

// fd_ becomes -1 even when close fails, so a later close or the destructor never closes the number
// again.
DWORD File::close() {
  if (fd_ < 0) return ERROR_SUCCESS;
  int rc = Sys().close(fd_);
  fd_ = -1;
  return rc == 0 ? ERROR_SUCCESS : SetLastErrorFromErrno(errno);
}

DWORD DeleteFile(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0) return SetLastErrorFromErrno(errno);
  SetLastError(ERROR_SUCCESS);
  return ERROR_SUCCESS;
}

// With replace, rename overwrites an existing target. Without it, RENAME_NOREPLACE makes an
// existing target an error.
DWORD MoveFile(const std::filesystem::path& from, const std::filesystem::path& to, bool replace) {
  if (replace) {
    if (::rename(from.c_str(), to.c_str()) != 0) return SetLastErrorFromErrno(errno);
  } else if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) return SetLastErrorFromErrno(errno);
    // A file system without no-replace renames: link (refuses an existing
    // target) and unlink the old name.
    if (::link(from.c_str(), to.c_str()) != 0) return SetLastErrorFromErrno(errno);
    ::unlink(from.c_str());
  }
  SetLastError(ERROR_SUCCESS);
  return ERROR_SUCCESS;
}

// Seconds since the epoch of the last modification. The error code is both stored as last error
// and returned.
std::expected<std::time_t, DWORD> FileWriteTime(const std::filesystem::path& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return std::unexpected(SetLastErrorFromErrno(errno));
  return st.st_mtime;
}

}  // namespace platform


// Named shared memory over POSIX shared-memory objects with lock-counted handles.
#include "platform/kernel/shared_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <utility>

#include "platform/kernel/root.h"

namespace platform {
namespace {

constexpr off_t kGateByte = 0;
constexpr off_t kUsersByte = 1;

// Sets an open-file-description lock on one byte; false with errno on failure.
bool LockByte(int fd, short type, off_t byte, bool wait) {
  struct flock lock{};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = byte;
  lock.l_len = 1;
  while (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// The backing file of a named block: inside the machine root, so that whatever a
// crashed last holder leaves behind stays within the root (and goes with it).
std::string BackingPath(std::string_view kind, std::string_view name) {
  std::filesystem::path dir = MachineRoot() / "kernel";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);  // a failure shows in the open
  return (dir / KernelObjectName(kind, name)).string();
}

// True when `fd` is still the file that `path` names (a closer may have unlinked
// it between our open and our gate lock).
bool StillNamed(int fd, const std::string& path) {
  struct stat by_fd{};
  struct stat by_name{};
  if (fstat(fd, &by_fd) != 0) return false;
  if (stat(path.c_str(), &by_name) != 0) return false;
  return by_fd.st_ino == by_name.st_ino && by_fd.st_dev == by_name.st_dev;
}

}  // namespace

SharedMemory::~SharedMemory() { (void)close(); }

SharedMemory::SharedMemory(SharedMemory&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      created_(other.created_),
      object_(std::move(other.object_)) {}

SharedMemory& SharedMemory::operator=(SharedMemory&& other) noexcept {
  if (this != &other) {
    (void)close();
    fd_ = std::exchange(other.fd_, -1);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    created_ = other.created_;
    object_ = std::move(other.object_);
  }
  return *this;
}

std::expected<SharedMemory, DWORD> SharedMemory::Create(std::string_view name, std::size_t size,
                                                        const Initialiser& init,
                                                        std::string_view kind) {
  return OpenImpl(name, size, true, init, kind);
}

std::expected<SharedMemory, DWORD> SharedMemory::Open(std::string_view name, std::size_t size,
                                                      std::string_view kind) {
  return OpenImpl(name, size, false, {}, kind);
}

bool SharedMemory::Exists(std::string_view name, std::string_view kind) {
  DWORD saved = GetLastError();
  auto memory = OpenImpl(name, 1, false, {}, kind);
  SetLastError(saved);
  return memory.has_value();
}

std::expected<SharedMemory, DWORD> SharedMemory::OpenImpl(std::string_view name, std::size_t size,
                                                          bool create, const Initialiser& init,
                                                          std::string_view kind) {
  if (size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return std::unexpected(ERROR_INVALID_PARAMETER);
  }
  std::string object = BackingPath(kind, name);
  auto fail = [](int fd, int err) -> std::unexpected<DWORD> {
    if (fd >= 0) ::close(fd);
    return std::unexpected(SetLastErrorFromErrno(err));
  };
  for (int attempt = 0; attempt < 100; ++attempt) {
    int fd = ::open(object.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    if (fd < 0) return fail(-1, errno);
    if (!LockByte(fd, F_WRLCK, kGateByte, true)) return fail(fd, errno);
    if (!StillNamed(fd, object)) {  // removed by its last closer meanwhile: again
      ::close(fd);
      continue;
    }
    bool alone = LockByte(fd, F_WRLCK, kUsersByte, false);
    if (alone && !create) {
      // A leftover of a crashed process that nobody holds: it does not exist.
      ::unlink(object.c_str());
      ::close(fd);
      SetLastError(ERROR_FILE_NOT_FOUND);
      return std::unexpected(ERROR_FILE_NOT_FOUND);
    }
    struct stat st{};
    if (fstat(fd, &st) != 0) return fail(fd, errno);
    if (alone) {
      // New, or left by a dead process: start from zeros.
      if (ftruncate(fd, 0) != 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
        return fail(fd, errno);
      }
    } else if (static_cast<std::size_t>(st.st_size) < size) {
      if (ftruncate(fd, static_cast<off_t>(size)) != 0) return fail(fd, errno);
    } else {
      size = static_cast<std::size_t>(st.st_size);
    }
    if (!LockByte(fd, F_RDLCK, kUsersByte, false)) return fail(fd, errno);
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) return fail(fd, errno);
    SharedMemory memory;
    memory.fd_ = fd;
    memory.data_ = data;
    memory.size_ = size;
    memory.created_ = alone;
    memory.object_ = std::move(object);
    if (alone && init) init(data);
    LockByte(fd, F_UNLCK, kGateByte, false);
    SetLastError(alone ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
    return memory;
  }
  SetLastError(ERROR_BUSY);
  return std::unexpected(ERROR_BUSY);
}

DWORD SharedMemory::close() {
  if (fd_ < 0) return ERROR_SUCCESS;
  DWORD result = ERROR_SUCCESS;
  if (data_ != nullptr && munmap(data_, size_) != 0) result = ErrorFromErrno(errno);
  data_ = nullptr;
  if (LockByte(fd_, F_WRLCK, kGateByte, true)) {
    // Last handle anywhere: the name goes, so the next opener starts afresh.
    if (LockByte(fd_, F_WRLCK, kUsersByte, false) && StillNamed(fd_, object_)) {
      ::unlink(object_.c_str());
    }
  }
  if (::close(fd_) != 0 && result == ERROR_SUCCESS) result = ErrorFromErrno(errno);
  fd_ = -1;
  return result;
}

void SharedMemory::Abandon() {
  fd_ = -1;
  data_ = nullptr;
  size_ = 0;
}

}  // namespace platform

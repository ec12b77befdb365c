// Mailslots over Unix datagram sockets bound to files in the machine root's
// mailslot folder.
#include "platform/kernel/mailslot.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "platform/kernel/last_error.h"
#include "platform/kernel/root.h"
#include "platform/kernel/system_calls.h"
#include "platform/kernel/thread_cache.h"

namespace platform {
namespace {

constexpr std::uint32_t kLargestMessage = 65536;

std::error_code Errno(int e) { return {e, std::generic_category()}; }
std::error_code Errc(std::errc e) { return std::make_error_code(e); }

// The folder that holds the slots' socket files and size files: the user's own
// (mode 0700), so that no other user's process can write to a slot or take its
// name.
std::filesystem::path SlotFolder() {
  std::filesystem::path dir = MachineRoot() / "mailslot";
  // Made once per root and thread: every request opens a slot or two.
  struct PreparedFolder {
    std::filesystem::path dir;
  };
  PreparedFolder* prepared = ThreadCache<PreparedFolder>();
  if (prepared == nullptr || dir != prepared->dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    (void)::chmod(dir.c_str(), S_IRWXU);
    if (prepared != nullptr) prepared->dir = dir;
  }
  return dir;
}


// An open descriptor of the slot folder, locked while it lives when asked: creating
// and removing a slot's socket file happen under the lock, so that a creator that
// replaces a killed owner's file never removes a live one.
class FolderHandle {
 public:
  explicit FolderHandle(bool lock) : fd_(::open(SlotFolder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0 && lock) (void)::flock(fd_, LOCK_EX);
  }
  ~FolderHandle() {
    if (fd_ >= 0) ::close(fd_);  // also releases the lock
  }
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// The largest message a slot takes, published in a size file next to its socket
// file; 0 when there is none or it cannot be read.
std::uint32_t ReadSizeFile(int folder, const std::string& object) {
  int fd = ::openat(folder, object.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[16] = {};
  ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return 0;
  unsigned long value = std::strtoul(text, nullptr, 10);
  return value <= kLargestMessage ? static_cast<std::uint32_t>(value) : 0;
}

// Publishes the size for writers. A file that already says so is kept: a slot made
// again under the same name (a reply slot for every request) writes nothing. A new
// size goes in whole through a renamed temporary file.
void WriteSizeFile(int folder, const std::string& object, std::uint32_t size) {
  if (ReadSizeFile(folder, object) == size) return;
  const std::string tmp = object + ".tmp" + std::to_string(::getpid());
  int fd = ::openat(folder, tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) return;
  const std::string text = std::to_string(size) + '\n';
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  if (!written || ::renameat(folder, tmp.c_str(), folder, object.c_str()) != 0) (void)::unlinkat(folder, tmp.c_str(), 0);
}

// The socket file's name: the hash part of the object name (unique within the root).
std::string SocketFileName(const std::string& object) { return object.substr(object.rfind('.') + 1) + ".sock"; }

// The socket file's address through the folder's descriptor, which keeps it short
// whatever the root's path.
socklen_t MakeAddress(const FolderHandle& folder, const std::string& object, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  std::snprintf(addr->sun_path, sizeof addr->sun_path, "/proc/self/fd/%d/%s", folder.fd(),
                SocketFileName(object).c_str());
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + std::strlen(addr->sun_path) + 1);
}

// True when a socket file is left by an owner that is gone (nobody receives on it).
bool IsStale(const sockaddr_un& addr, socklen_t len) {
  int probe = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return false;
  const bool stale = ::connect(probe, reinterpret_cast<const sockaddr*>(&addr), len) != 0 && errno == ECONNREFUSED;
  ::close(probe);
  return stale;
}

int PollFor(int fd, short events, int timeout_ms) {
  pollfd p{fd, events, 0};
  for (;;) {
    int r = ::poll(&p, 1, timeout_ms);
    if (r >= 0 || errno != EINTR) return r;
  }
}

// Milliseconds left until deadline, or -1 for no deadline.
int Remaining(std::optional<std::chrono::steady_clock::time_point> deadline) {
  if (!deadline) return -1;
  // Rounded up, so that a wait never ends before the deadline.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

// ---- server -------------------------------------------------------------------

MailslotServer::MailslotServer(MailslotServer&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      name_(std::move(other.name_)),
      socket_file_(std::move(other.socket_file_)),
      max_message_size_(other.max_message_size_),
      read_timeout_ms_(other.read_timeout_ms_) {}

MailslotServer& MailslotServer::operator=(MailslotServer&& other) noexcept {
  if (this != &other) {
    (void)close();
    fd_ = std::exchange(other.fd_, -1);
    name_ = std::move(other.name_);
    socket_file_ = std::move(other.socket_file_);
    max_message_size_ = other.max_message_size_;
    read_timeout_ms_ = other.read_timeout_ms_;
  }
  return *this;
}

MailslotServer::~MailslotServer() { (void)close(); }

std::expected<MailslotServer, std::error_code> MailslotServer::Create(std::string_view name,
                                                                       std::uint32_t max_message_size,
                                                                       std::uint32_t read_timeout_ms) {
  if (name.empty() || max_message_size > kLargestMessage) return std::unexpected(Errc(std::errc::invalid_argument));
  std::string object = KernelObjectName("mslot", name);
  FolderHandle folder(true);
  if (folder.fd() < 0) return std::unexpected(Errno(errno));
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(Errno(errno));
  sockaddr_un addr;
  socklen_t len = MakeAddress(folder, object, &addr);
  int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), len);
  if (bound != 0 && errno == EADDRINUSE && IsStale(addr, len)) {
    // A killed owner's file: the name is free.
    (void)::unlinkat(folder.fd(), SocketFileName(object).c_str(), 0);
    bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), len);
  }
  if (bound != 0) {
    int e = errno;
    ::close(fd);
    return std::unexpected(Errno(e));
  }
  // Room for a good number of whole messages before writers have to wait.
  int rcvbuf = static_cast<int>(std::max<std::uint32_t>(max_message_size, 1024) * 16);
  (void)::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);

  MailslotServer slot;
  slot.fd_ = fd;
  slot.name_ = std::string(name);
  slot.max_message_size_ = max_message_size == 0 ? kLargestMessage : max_message_size;
  slot.read_timeout_ms_ = read_timeout_ms;
  // Publish the largest message for writers; the socket name is ours now, so a file
  // left by a former owner is simply replaced when it says otherwise.
  slot.socket_file_ = (SlotFolder() / SocketFileName(object)).string();
  WriteSizeFile(folder.fd(), object, slot.max_message_size_);
  return slot;
}

std::expected<std::size_t, std::error_code> MailslotServer::Read(std::span<std::byte> buffer) {
  if (fd_ < 0) return std::unexpected(Errc(std::errc::bad_file_descriptor));
  // One deadline for the whole read: a message dropped on the way (too large for
  // the slot) does not restart the wait.
  std::optional<std::chrono::steady_clock::time_point> deadline;
  if (read_timeout_ms_ != 0 && read_timeout_ms_ != MAILSLOT_WAIT_FOREVER) {
    deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(read_timeout_ms_);
  }
  const std::error_code nothing = read_timeout_ms_ == 0 ? Errc(std::errc::resource_unavailable_try_again)
                                                        : Errc(std::errc::timed_out);
  for (;;) {
    if (read_timeout_ms_ != 0) {
      int ready = PollFor(fd_, POLLIN, deadline ? Remaining(deadline) : -1);
      if (ready < 0) return std::unexpected(Errno(errno));
      if (ready == 0) return std::unexpected(nothing);
    }
    ssize_t n = 0;
    if (buffer.size() >= max_message_size_) {
      // Room for any message the slot takes: read it at once; MSG_TRUNC reports the
      // real size of a larger one, which is dropped whole.
      n = ::recv(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC);
    } else {
      // A small buffer: look first, so that a message that does not fit stays queued.
      n = ::recv(fd_, nullptr, 0, MSG_DONTWAIT | MSG_PEEK | MSG_TRUNC);
      if (n >= 0 && static_cast<std::size_t>(n) <= max_message_size_) {
        if (static_cast<std::size_t>(n) > buffer.size()) return std::unexpected(Errc(std::errc::no_buffer_space));
        n = ::recv(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC);
      } else if (n >= 0) {
        (void)::recv(fd_, nullptr, 0, MSG_DONTWAIT);
      }
    }
    if (n < 0) {
      int e = errno;
      if (e == EINTR) continue;
      if (e != EAGAIN && e != EWOULDBLOCK) return std::unexpected(Errno(e));
      if (read_timeout_ms_ == 0) return std::unexpected(nothing);
      continue;  // another reader took it: wait on to the deadline
    }
    // A writer that did not see our limit: dropped; the next one is looked for
    // within the same deadline.
    if (static_cast<std::size_t>(n) > max_message_size_) continue;
    return static_cast<std::size_t>(n);
  }
}

std::expected<std::vector<std::byte>, std::error_code> MailslotServer::Read() {
  std::vector<std::byte> buffer(max_message_size_);
  auto n = Read(std::span<std::byte>(buffer));
  if (!n) return std::unexpected(n.error());
  buffer.resize(*n);
  return buffer;
}

MailslotInfo MailslotServer::Info() const {
  MailslotInfo info;
  info.max_message_size = max_message_size_;
  info.read_timeout_ms = read_timeout_ms_;
  if (fd_ >= 0) {
    ssize_t size = ::recv(fd_, nullptr, 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
    if (size >= 0) {
      info.next_size = static_cast<std::uint32_t>(size);
      info.message_count = 1;
    }
  }
  return info;
}

std::error_code MailslotServer::close() {
  if (fd_ < 0) return {};
  int r = 0;
  {
    // Under the folder lock, so that no creator takes the name between the two steps.
    // The size file stays: it describes the name, and a writer finds no socket to
    // reach without an owner.
    FolderHandle folder(true);
    if (!socket_file_.empty()) (void)::unlink(socket_file_.c_str());
    r = ::close(std::exchange(fd_, -1));
  }
  return r == 0 ? std::error_code{} : Errno(errno);
}

// ---- client -------------------------------------------------------------------

MailslotClient::MailslotClient(MailslotClient&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      max_message_size_(other.max_message_size_),
      write_timeout_ms_(other.write_timeout_ms_) {}

MailslotClient& MailslotClient::operator=(MailslotClient&& other) noexcept {
  if (this != &other) {
    (void)close();
    fd_ = std::exchange(other.fd_, -1);
    max_message_size_ = other.max_message_size_;
    write_timeout_ms_ = other.write_timeout_ms_;
  }
  return *this;
}

MailslotClient::~MailslotClient() { (void)close(); }

std::expected<MailslotClient, std::error_code> MailslotClient::Open(std::string_view name) {
  if (name.empty()) return std::unexpected(Errc(std::errc::invalid_argument));
  std::string object = KernelObjectName("mslot", name);
  FolderHandle folder(false);
  if (folder.fd() < 0) return std::unexpected(Errno(errno));
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(Errno(errno));
  sockaddr_un addr;
  socklen_t len = MakeAddress(folder, object, &addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
    int e = errno;
    ::close(fd);
    if (e == ECONNREFUSED || e == ENOENT) return std::unexpected(Errc(std::errc::no_such_file_or_directory));
    return std::unexpected(Errno(e));
  }
  MailslotClient client;
  client.fd_ = fd;
  if (std::uint32_t max = ReadSizeFile(folder.fd(), object); max > 0) client.max_message_size_ = max;
  return client;
}

std::expected<std::size_t, std::error_code> MailslotClient::Write(std::span<const std::byte> message) {
  if (fd_ < 0) return std::unexpected(Errc(std::errc::bad_file_descriptor));
  if (max_message_size_ && message.size() > *max_message_size_) {
    return std::unexpected(Errc(std::errc::message_size));
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(write_timeout_ms_);
  for (;;) {
    ssize_t n = Sys().send(fd_, message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    // A message arrives whole or not at all: a send that took only part of it is
    // a failure, never a success with a short count.
    if (n >= 0 && static_cast<std::size_t>(n) == message.size()) return message.size();
    if (n >= 0) return std::unexpected(Errc(std::errc::io_error));
    if (errno == EINTR) continue;
    if (errno == ECONNREFUSED || errno == ENOTCONN) return std::unexpected(Errc(std::errc::no_such_file_or_directory));
    if (errno != EAGAIN && errno != EWOULDBLOCK) return std::unexpected(Errno(errno));
    int left = Remaining(deadline);
    if (left == 0) return std::unexpected(Errc(std::errc::timed_out));
    if (PollFor(fd_, POLLOUT, left) < 0) return std::unexpected(Errno(errno));
  }
}

std::expected<std::size_t, std::error_code> MailslotClient::Write(std::string_view message) {
  return Write(std::as_bytes(std::span<const char>(message.data(), message.size())));
}

std::error_code MailslotClient::close() {
  if (fd_ < 0) return {};
  int r = ::close(std::exchange(fd_, -1));
  return r == 0 ? std::error_code{} : Errno(errno);
}

// ---- Windows-shaped calls -------------------------------------------------------

std::expected<MailslotServer, std::error_code> CreateMailslot(std::string_view name, std::uint32_t max_message_size,
                                                              std::uint32_t read_timeout_ms) {
  return MailslotServer::Create(name, max_message_size, read_timeout_ms);
}

bool GetMailslotInfo(const MailslotServer& slot, std::uint32_t* max_message_size, std::uint32_t* next_size,
                     std::uint32_t* message_count, std::uint32_t* read_timeout) {
  if (!slot.is_open()) return false;
  MailslotInfo info = slot.Info();
  if (max_message_size) *max_message_size = info.max_message_size;
  if (next_size) *next_size = info.next_size;
  if (message_count) *message_count = info.message_count;
  if (read_timeout) *read_timeout = info.read_timeout_ms;
  return true;
}

bool SetMailslotInfo(MailslotServer& slot, std::uint32_t read_timeout) {
  if (!slot.is_open()) return false;
  slot.SetReadTimeout(read_timeout);
  return true;
}

std::uint32_t MailslotErrorCode(const std::error_code& error) {
  if (!error) return ERROR_SUCCESS;
  if (error == std::errc::timed_out || error == std::errc::resource_unavailable_try_again) return ERROR_SEM_TIMEOUT;
  if (error == std::errc::no_such_file_or_directory) return ERROR_FILE_NOT_FOUND;
  if (error == std::errc::address_in_use) return ERROR_ALREADY_EXISTS;
  if (error == std::errc::no_buffer_space) return ERROR_INSUFFICIENT_BUFFER;
  if (error == std::errc::message_size) return ERROR_BAD_LENGTH;
  if (error == std::errc::bad_file_descriptor) return ERROR_INVALID_HANDLE;
  if (error == std::errc::invalid_argument) return ERROR_INVALID_PARAMETER;
  return ErrorFromErrno(error.value());
}

std::optional<MailslotClient> OpenMailslot(std::string_view name) {
  auto client = MailslotClient::Open(name);
  if (!client) {
    SetLastError(MailslotErrorCode(client.error()));
    return std::nullopt;
  }
  return std::move(*client);
}

bool WriteFile(MailslotClient& slot, const void* data, std::uint32_t size, std::uint32_t* bytes, void*) {
  if (bytes) *bytes = 0;
  auto n = slot.Write(std::span<const std::byte>(static_cast<const std::byte*>(data), size));
  if (!n) {
    SetLastError(MailslotErrorCode(n.error()));
    return false;
  }
  if (bytes) *bytes = static_cast<std::uint32_t>(*n);
  return true;
}

bool ReadFile(MailslotServer& slot, void* buffer, std::uint32_t size, std::uint32_t* bytes, void*) {
  if (bytes) *bytes = 0;
  auto n = slot.Read(std::span<std::byte>(static_cast<std::byte*>(buffer), size));
  if (!n) {
    SetLastError(MailslotErrorCode(n.error()));
    return false;
  }
  if (bytes) *bytes = static_cast<std::uint32_t>(*n);
  return true;
}

}  // namespace platform

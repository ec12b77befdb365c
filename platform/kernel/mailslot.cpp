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

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "platform/kernel/last_error.h"
#include "platform/kernel/root.h"
#include "platform/kernel/shared_memory.h"
#include "platform/kernel/system_calls.h"
#include "platform/kernel/thread_cache.h"

namespace platform {
namespace {

constexpr std::uint32_t kLargestMessage = 65536;

// The system's error number for a failed socket or file call.
DWORD Errno(int e) {
  switch (e) {
    case ECONNREFUSED:  // a socket file nobody receives on
    case ENOTCONN:
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case EADDRINUSE: return ERROR_ALREADY_EXISTS;
    case ENOBUFS: return ERROR_INSUFFICIENT_BUFFER;
    default: return ErrorFromErrno(e);
  }
}

// The slot folder this thread made last: made once per root and thread, as every
// request opens a slot or two.
struct PreparedFolder {
  std::filesystem::path dir;
};

// The folder that holds the slots' socket files and size files: the user's own
// (mode 0700), so that no other user's process can write to a slot or take its
// name.

std::filesystem::path SlotFolder(const std::filesystem::path& root) {
  std::filesystem::path dir = root / "mailslot";
  PreparedFolder* prepared = ThreadCache<PreparedFolder>();
  if (prepared == nullptr || dir != prepared->dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    (void)::chmod(dir.c_str(), S_IRWXU);
    if (prepared != nullptr) prepared->dir = dir;
  }
  return dir;
}

// The largest message a slot takes, published next to its socket file as a size
// file: a symbolic link whose target is the number, so that one readlink tells a
// writer. 0 when there is none or it cannot be read.
std::uint32_t ReadSizeFile(const std::string& file) {
  char text[16] = {};
  ssize_t n = ::readlink(file.c_str(), text, sizeof text - 1);
  if (n <= 0) return 0;
  unsigned long value = std::strtoul(text, nullptr, 10);
  return value <= kLargestMessage ? static_cast<std::uint32_t>(value) : 0;
}

// A slot's object name and files, all named from one look-up of the machine root.
struct SlotPaths {
  explicit SlotPaths(std::string_view name) {
    const std::filesystem::path root = MachineRoot();
    object = KernelObjectName("mslot", name, root);
    folder = SlotFolder(root).string();
    socket_file = folder + '/' + object.substr(object.rfind('.') + 1) + ".sock";
    size_file = folder + '/' + object;
  }
  std::string object;
  std::string folder;
  std::string socket_file;
  std::string size_file;
  // The size file's number as last read, and the count of size changes it was read
  // under (see SizeChanges).
  std::uint32_t max_message_size = 0;
  std::optional<std::uint64_t> max_message_size_seen_at;
};

// A machine-wide count of the changes of slot sizes, in shared memory: a creator that
// publishes a new size for a name counts one more once the size file says so. A
// writer keeps the size it read with the count it saw before reading, and reads the
// file again only when the count has moved on. A slot made again under the same
// name with the same size (a reply slot for every request) changes nothing.
class SizeChanges {
 public:
  // The count now; nullopt without the shared block.
  std::optional<std::uint64_t> Now() {
    if (!Open()) return std::nullopt;
    return Counter().load(std::memory_order_acquire);
  }
  void CountOne() {
    if (Open()) Counter().fetch_add(1, std::memory_order_release);
  }

 private:
  static constexpr std::string_view kBlockName = "mailslot size changes";

  bool Open() {
    if (!block_ && !failed_) {
      auto block = SharedMemory::Create(kBlockName, sizeof(std::uint64_t));
      if (block) {
        block_ = std::move(*block);
      } else {
        failed_ = true;
      }
    }
    return block_.has_value();
  }
  std::atomic_ref<std::uint64_t> Counter() {
    return std::atomic_ref<std::uint64_t>(*static_cast<std::uint64_t*>(block_->data()));
  }

  std::optional<SharedMemory> block_;
  bool failed_ = false;  // not tried again until the root changes
};

// The paths of the slots this thread named, under the root they were named under.
// A control opens the same slots for every message (a broadcast every line's);
// resolving the root (which looks at the disk) and hashing the name every time
// would cost a good part of the message. A root removed since shows as a missing
// folder when a slot is made there, which then works its paths out afresh (Forget).
class KnownSlots {
 public:
  // The paths of `name`, valid until the next call on this thread.
  static SlotPaths& Of(std::string_view name, std::optional<SlotPaths>& uncached) {
    KnownSlots* known = ThreadCache<KnownSlots>();
    if (known == nullptr) return uncached.emplace(name);
    return known->Find(name);
  }
  static void Forget() {
    if (KnownSlots* known = ThreadCache<KnownSlots>()) known->Clear();
    if (PreparedFolder* prepared = ThreadCache<PreparedFolder>()) prepared->dir.clear();
  }
  // The largest message the slot takes, as its size file says (0 when unknown): read
  // from the file only when a slot's size changed since it was read last.
  static std::uint32_t MaxMessageSize(SlotPaths& paths) {
    KnownSlots* known = ThreadCache<KnownSlots>();
    if (known == nullptr) return ReadSizeFile(paths.size_file);
    const std::optional<std::uint64_t> changes = known->sizes_.Now();
    if (changes && paths.max_message_size_seen_at == changes) return paths.max_message_size;
    paths.max_message_size = ReadSizeFile(paths.size_file);
    paths.max_message_size_seen_at = changes;
    return paths.max_message_size;
  }
  // Tells every writer that a size file of the root changed.
  static void CountSizeChange() {
    if (KnownSlots* known = ThreadCache<KnownSlots>()) {
      known->sizes_.CountOne();
    } else {
      SizeChanges().CountOne();
    }
  }

 private:
  static constexpr std::size_t kMostKept = 4096;  // every line's two slots, and then some

  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
  };

  SlotPaths& Find(std::string_view name) {
    if (!RootNamedAs(root_)) {
      root_ = RootName();
      Clear();
    }
    if (auto it = slots_.find(name); it != slots_.end()) return it->second;
    if (slots_.size() == kMostKept) slots_.clear();
    return slots_.try_emplace(std::string(name), name).first->second;
  }

  void Clear() {
    slots_.clear();
    sizes_ = SizeChanges();
  }

  std::filesystem::path root_;
  std::unordered_map<std::string, SlotPaths, NameHash, std::equal_to<>> slots_;
  SizeChanges sizes_;
};

// An open descriptor of the slot folder, locked while it lives: a creator that
// replaces a killed owner's socket file does so under the lock, so that two such
// creators never remove each other's live file.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder) : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0) (void)::flock(fd_, LOCK_EX);
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // also releases the lock
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Publishes the size for writers. A size file that already says so is kept: a slot
// made again under the same name (a reply slot for every request) writes nothing. A
// new size goes in whole through a renamed temporary link.
void WriteSizeFile(const std::string& file, std::uint32_t size) {
  if (ReadSizeFile(file) == size) return;
  const std::string tmp = file + ".tmp" + std::to_string(::getpid());
  (void)::unlink(tmp.c_str());
  if (::symlink(std::to_string(size).c_str(), tmp.c_str()) != 0) return;
  if (::rename(tmp.c_str(), file.c_str()) != 0) {
    (void)::unlink(tmp.c_str());
    return;
  }
  KnownSlots::CountSizeChange();
}

// A socket file's address: its path when that fits the address, else the path
// through an open descriptor of the folder (kept open by the caller), which is short
// whatever the root's path.
class SlotAddress {
 public:
  explicit SlotAddress(const SlotPaths& paths) {
    std::memset(&addr_, 0, sizeof addr_);
    addr_.sun_family = AF_UNIX;
    if (paths.socket_file.size() < sizeof addr_.sun_path) {
      std::memcpy(addr_.sun_path, paths.socket_file.data(), paths.socket_file.size());
    } else {
      folder_ = ::open(paths.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      std::snprintf(addr_.sun_path, sizeof addr_.sun_path, "/proc/self/fd/%d/%s", folder_,
                    paths.socket_file.substr(paths.folder.size() + 1).c_str());
    }
    len_ = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + std::strlen(addr_.sun_path) + 1);
  }
  ~SlotAddress() {
    if (folder_ >= 0) ::close(folder_);
  }
  SlotAddress(const SlotAddress&) = delete;
  SlotAddress& operator=(const SlotAddress&) = delete;
  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&addr_); }
  socklen_t size() const { return len_; }

 private:
  sockaddr_un addr_;
  socklen_t len_ = 0;
  int folder_ = -1;
};

int BindTo(int fd, const SlotPaths& paths) {
  const SlotAddress addr(paths);
  return ::bind(fd, addr.get(), addr.size());
}

// True when a socket file is left by an owner that is gone (nobody receives on it).
bool IsStale(const SlotAddress& addr) {
  int probe = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return false;
  const bool stale = ::connect(probe, addr.get(), addr.size()) != 0 && errno == ECONNREFUSED;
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

std::expected<MailslotServer, DWORD> MailslotServer::Create(std::string_view name,
                                                                       std::uint32_t max_message_size,
                                                                       std::uint32_t read_timeout_ms) {
  if (name.empty() || max_message_size > kLargestMessage) return std::unexpected(ERROR_INVALID_PARAMETER);
  std::optional<SlotPaths> uncached;
  const SlotPaths* known = &KnownSlots::Of(name, uncached);
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(Errno(errno));
  int bound = BindTo(fd, *known);
  if (bound != 0 && errno == ENOENT) {
    // The root or its slot folder was removed since the paths were worked out: both
    // are made again.
    KnownSlots::Forget();
    known = &uncached.emplace(name);
    bound = BindTo(fd, *known);
  }
  const SlotPaths& paths = *known;
  const SlotAddress addr(paths);
  if (bound != 0 && errno == EADDRINUSE) {
    // Perhaps a killed owner's file, which frees the name. Looked at and replaced
    // under the folder lock; a live owner's file is never removed, as nobody else
    // removes a file but its owner, and a new owner can only bind once it is gone.
    FolderLock lock(paths.folder);
    if (lock.fd() < 0) {
      int e = errno;
      ::close(fd);
      return std::unexpected(Errno(e));
    }
    bound = ::bind(fd, addr.get(), addr.size());
    if (bound != 0 && errno == EADDRINUSE && IsStale(addr)) {
      (void)::unlink(paths.socket_file.c_str());
      bound = ::bind(fd, addr.get(), addr.size());
    }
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
  slot.socket_file_ = paths.socket_file;
  WriteSizeFile(paths.size_file, slot.max_message_size_);
  return slot;
}

std::expected<std::size_t, DWORD> MailslotServer::Read(std::span<std::byte> buffer) {
  if (fd_ < 0) return std::unexpected(ERROR_INVALID_HANDLE);
  // One deadline for the whole read: a message dropped on the way (too large for
  // the slot) does not restart the wait.
  std::optional<std::chrono::steady_clock::time_point> deadline;
  if (read_timeout_ms_ != 0 && read_timeout_ms_ != MAILSLOT_WAIT_FOREVER) {
    deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(read_timeout_ms_);
  }
  // Nothing came, at once or by the deadline.
  constexpr DWORD nothing = ERROR_SEM_TIMEOUT;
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
        if (static_cast<std::size_t>(n) > buffer.size()) return std::unexpected(ERROR_INSUFFICIENT_BUFFER);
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

std::expected<std::vector<std::byte>, DWORD> MailslotServer::Read() {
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

DWORD MailslotServer::close() {
  if (fd_ < 0) return ERROR_SUCCESS;
  // The file goes while the socket still lives: until then it cannot be taken for a
  // killed owner's and replaced, so what is removed is this slot's own file. The
  // size file stays: it describes the name, and a writer finds no socket to reach
  // without an owner.
  if (!socket_file_.empty()) (void)::unlink(socket_file_.c_str());
  int r = ::close(std::exchange(fd_, -1));
  return r == 0 ? ERROR_SUCCESS : Errno(errno);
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

std::expected<MailslotClient, DWORD> MailslotClient::Open(std::string_view name) {
  if (name.empty()) return std::unexpected(ERROR_INVALID_PARAMETER);
  std::optional<SlotPaths> uncached;
  SlotPaths& paths = KnownSlots::Of(name, uncached);
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(Errno(errno));
  const SlotAddress addr(paths);
  if (::connect(fd, addr.get(), addr.size()) != 0) {
    int e = errno;
    ::close(fd);
    return std::unexpected(Errno(e));
  }
  MailslotClient client;
  client.fd_ = fd;
  if (std::uint32_t max = KnownSlots::MaxMessageSize(paths); max > 0) client.max_message_size_ = max;
  return client;
}

std::expected<std::size_t, DWORD> MailslotClient::Write(std::span<const std::byte> message) {
  if (fd_ < 0) return std::unexpected(ERROR_INVALID_HANDLE);
  if (max_message_size_ && message.size() > *max_message_size_) {
    return std::unexpected(ERROR_BAD_LENGTH);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(write_timeout_ms_);
  for (;;) {
    ssize_t n = Sys().send(fd_, message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    // A message arrives whole or not at all: a send that took only part of it is
    // a failure, never a success with a short count.
    if (n >= 0 && static_cast<std::size_t>(n) == message.size()) return message.size();
    if (n >= 0) return std::unexpected(ERROR_GEN_FAILURE);
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return std::unexpected(Errno(errno));
    int left = Remaining(deadline);
    if (left == 0) return std::unexpected(ERROR_SEM_TIMEOUT);
    if (PollFor(fd_, POLLOUT, left) < 0) return std::unexpected(Errno(errno));
  }
}

std::expected<std::size_t, DWORD> MailslotClient::Write(std::string_view message) {
  return Write(std::as_bytes(std::span<const char>(message.data(), message.size())));
}

DWORD MailslotClient::close() {
  if (fd_ < 0) return ERROR_SUCCESS;
  return ::close(std::exchange(fd_, -1)) == 0 ? ERROR_SUCCESS : Errno(errno);
}

// ---- Windows-shaped calls -------------------------------------------------------

std::expected<MailslotServer, DWORD> CreateMailslot(std::string_view name, std::uint32_t max_message_size,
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

std::optional<MailslotClient> OpenMailslot(std::string_view name) {
  auto client = MailslotClient::Open(name);
  if (!client) {
    SetLastError(client.error());
    return std::nullopt;
  }
  return std::move(*client);
}

bool WriteFile(MailslotClient& slot, const void* data, std::uint32_t size, std::uint32_t* bytes, void*) {
  if (bytes) *bytes = 0;
  auto n = slot.Write(std::span<const std::byte>(static_cast<const std::byte*>(data), size));
  if (!n) {
    SetLastError(n.error());
    return false;
  }
  if (bytes) *bytes = static_cast<std::uint32_t>(*n);
  return true;
}

bool ReadFile(MailslotServer& slot, void* buffer, std::uint32_t size, std::uint32_t* bytes, void*) {
  if (bytes) *bytes = 0;
  auto n = slot.Read(std::span<std::byte>(static_cast<std::byte*>(buffer), size));
  if (!n) {
    SetLastError(n.error());
    return false;
  }
  if (bytes) *bytes = static_cast<std::uint32_t>(*n);
  return true;
}

}  // namespace platform

// I/O completion ports over epoll: associated handles are watched for readable
// completion records, the port's own posts are queued in memory and counted by an
// eventfd in semaphore mode, so that every post wakes exactly one waiter.
#include "platform/kernel/completion_port.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>

namespace platform {

// Shared by every thread that posts or waits. mu guards posted and keys, while the two descriptors
// are set once in Create and then only read.
struct CompletionPort::State {
  int epoll_fd = -1;
  int post_fd = -1;  // readable while posts wait
  std::mutex mu;
  std::deque<Completion> posted;
  // Maps an associated descriptor to its key. Entries are erased only together with the
  // descriptor's removal from the epoll set, so a watched descriptor always has a key.
  std::map<int, std::uintptr_t> keys;  // associated handle -> key

  // Also runs when Create fails half-way, so whichever descriptor was opened is closed.
  ~State() {
    if (post_fd >= 0) ::close(post_fd);
    if (epoll_fd >= 0) ::close(epoll_fd);
  }
};

CompletionPort::CompletionPort(std::unique_ptr<State> state) : state_(std::move(state)) {}
CompletionPort::~CompletionPort() = default;

CompletionPortHandle CompletionPort::Create() {
  auto state = std::make_unique<State>();
  state->epoll_fd = ::epoll_create1(EPOLL_CLOEXEC);
  // In semaphore mode each read takes exactly one from the counter. Being non-blocking, a waiter
  // that loses the race for the last count gets an error instead of blocking.
  state->post_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK | EFD_SEMAPHORE);
  if (state->epoll_fd < 0 || state->post_fd < 0) {
    SetLastErrorFromErrno(errno);
    return nullptr;
  }
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = state->post_fd;
  if (::epoll_ctl(state->epoll_fd, EPOLL_CTL_ADD, state->post_fd, &ev) != 0) {
    SetLastErrorFromErrno(errno);
    return nullptr;
  }
  return CompletionPortHandle(new CompletionPort(std::move(state)));
}

bool CompletionPort::Associate(int handle, std::uintptr_t key) {
  // post_fd is refused because its readiness already stands for queued posts and must not be read
  // as completion records.
  if (handle < 0 || handle == state_->post_fd) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  std::lock_guard lock(state_->mu);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = handle;
  if (::epoll_ctl(state_->epoll_fd, EPOLL_CTL_ADD, handle, &ev) != 0) {
    // EEXIST means the handle is already associated with this port. It is reported as an invalid
    // parameter, and the first key is kept.
    SetLastError(errno == EEXIST ? ERROR_INVALID_PARAMETER : ErrorFromErrno(errno));
    return false;
  }
  // Set under the lock, so a waiter that sees the handle ready blocks on mu in its key lookup
  // until the key is stored.
  state_->keys[handle] = key;
  return true;
}

bool CompletionPort::Post(std::uint32_t bytes, std::uintptr_t key, void* overlapped) {
  // The completion is queued before the counter is raised. A waiter that wins the read therefore
  // always finds a non-empty deque, and if the write fails the entry is taken back.
  std::lock_guard lock(state_->mu);
  state_->posted.push_back({key, bytes, overlapped});
  const std::uint64_t one = 1;
  if (::write(state_->post_fd, &one, sizeof one) != sizeof one) {
    state_->posted.pop_back();
    SetLastErrorFromErrno(errno);
    return false;
  }
  return true;
}

bool CompletionPort::Wait(Completion* completion, DWORD timeout_ms) {
  using Clock = std::chrono::steady_clock;
  // Computed once, so waking on EINTR or on a lost race does not restart the full time-out.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  *completion = {};
  for (;;) {
    int wait_ms = -1;
    if (timeout_ms != kInfiniteWait) {
      // Rounded up, so 0.4 ms left waits 1 ms rather than polling with 0 and returning a time-out
      // early.
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      wait_ms = static_cast<int>(std::max<long long>(left, 0));
    }
    epoll_event ev{};
    // One event per call. The epoll set is level-triggered, so other ready descriptors are
    // reported again on later waits.
    const int n = ::epoll_wait(state_->epoll_fd, &ev, 1, wait_ms);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetLastErrorFromErrno(errno);
      return false;
    }
    if (n == 0) {
      SetLastError(WAIT_TIMEOUT_ERROR);
      return false;
    }
    if (ev.data.fd == state_->post_fd) {
      std::uint64_t count = 0;
      // Another waiter may have taken this post first.
      if (::read(state_->post_fd, &count, sizeof count) != sizeof count) continue;
      std::lock_guard lock(state_->mu);
      *completion = state_->posted.front();
      state_->posted.pop_front();
      return true;
    }
    std::uintptr_t key = 0;
    {
      std::lock_guard lock(state_->mu);
      auto it = state_->keys.find(ev.data.fd);
      // The descriptor may have been dropped by another waiter between epoll_wait and this lookup.
      if (it == state_->keys.end()) continue;
      key = it->second;
    }
    IoCompletionRecord record;
    // Non-blocking, because several waiters can be woken for the same datagram. The losers get
    // EAGAIN and wait again.
    const ssize_t got = ::recv(ev.data.fd, &record, sizeof record, MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    // A return of 0 (peer closed) or a short record both drop the handle.
    if (got != static_cast<ssize_t>(sizeof record)) {
      // The reporting end is gone (or speaks another language): nothing more comes.
      std::lock_guard lock(state_->mu);
      ::epoll_ctl(state_->epoll_fd, EPOLL_CTL_DEL, ev.data.fd, nullptr);
      state_->keys.erase(ev.data.fd);
      continue;
    }
    *completion = {key, record.bytes, record.overlapped};
    // An error record still fills key, bytes and overlapped before returning false.
    if (record.error != 0) {
      SetLastError(record.error);
      return false;
    }
    SetLastError(ERROR_SUCCESS);
    return true;
  }
}

CompletionPortHandle CreateIoCompletionPort(int handle, std::uintptr_t key) {
  auto port = CompletionPort::Create();
  // A handle of -1 creates a bare port. If association fails, the new port is destroyed when the
  // handle goes out of scope.
  if (port && handle >= 0 && !port->Associate(handle, key)) return nullptr;
  return port;
}

bool CreateIoCompletionPort(int handle, CompletionPort& port, std::uintptr_t key) {
  return port.Associate(handle, key);
}

bool PostQueuedCompletionStatus(CompletionPort& port, std::uint32_t bytes, std::uintptr_t key, void* overlapped) {
  return port.Post(bytes, key, overlapped);
}

bool GetQueuedCompletionStatus(CompletionPort& port, std::uint32_t* bytes, std::uintptr_t* key, void** overlapped,
                               DWORD timeout_ms) {
  // Starts zeroed, so on time-out or failure the caller gets 0 bytes, key 0 and a null overlapped.
  Completion c;
  const bool ok = port.Wait(&c, timeout_ms);
  *bytes = c.bytes;
  *key = c.key;
  *overlapped = c.overlapped;
  return ok;
}

}  // namespace platform

// The epoll set and wake signal of one message queue.
#include "platform/window/queue_poller.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform::window_internal {
namespace {

// Id 0 is kept for the wake signal, so every watched descriptor must be added with a nonzero id or
// Wait would take it for a signal.
constexpr std::uint64_t kWakeId = 0;
// At most 64 events are taken per Wait, and never more than `ready` holds.
constexpr int kMostEvents = 64;

}  // namespace

std::unique_ptr<QueuePoller> QueuePoller::Open() {
  const int epoll = ::epoll_create1(EPOLL_CLOEXEC);
  const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // The wake signal is level-triggered (no EPOLLET): it stays reported until Wait reads the
  // counter.
  epoll_event e{EPOLLIN, {.u64 = kWakeId}};
  if (epoll >= 0 && wake >= 0 && ::epoll_ctl(epoll, EPOLL_CTL_ADD, wake, &e) == 0) {
    return std::unique_ptr<QueuePoller>(new QueuePoller(epoll, wake));
  }
  if (wake >= 0) ::close(wake);
  if (epoll >= 0) ::close(epoll);
  return nullptr;
}

QueuePoller::~QueuePoller() {
  ::close(wake_);
  ::close(epoll_);
}

int QueuePoller::Add(int fd, std::uint64_t id) {
  epoll_event e{EPOLLIN | EPOLLET, {.u64 = id}};
  return ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &e) == 0 ? 0 : errno;
}

void QueuePoller::Remove(int fd) { (void)::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr); }

void QueuePoller::Signal() {
  const std::uint64_t one = 1;
  (void)!::write(wake_, &one, sizeof one);
}

std::size_t QueuePoller::Wait(int timeout_ms, std::span<std::uint64_t> ready) {
  epoll_event events[kMostEvents];
  const int most = static_cast<int>(std::min<std::size_t>(ready.size(), kMostEvents));
  const int n = ::epoll_wait(epoll_, events, most, timeout_ms);
  std::size_t count = 0;
  for (int i = 0; i < n; ++i) {
    // One read empties the eventfd counter, so several Signals end a single wait; the descriptor
    // is nonblocking, so this read never stalls.
    if (events[i].data.u64 == kWakeId) {
      std::uint64_t taken;
      (void)!::read(wake_, &taken, sizeof taken);
    } else {
      // Bounded: n is at most `most`, which is no larger than ready.size().
      ready[count++] = events[i].data.u64;
    }
  }
  return count;
}

}  // namespace platform::window_internal

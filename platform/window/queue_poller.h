// What a message queue's thread waits on once a descriptor is watched for one of its
// windows: an epoll set holding the queue's wake signal (an eventfd) and the watched
// descriptors, so that the thread itself hears a descriptor turn readable instead of
// being told by another thread. Not for use outside platform/window.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace platform::window_internal {

// Default visibility, as a queue holds one; its functions are hidden.
class QueuePoller {
 public:
  // nullptr when the system gives no epoll set or eventfd.
  [[gnu::visibility("hidden")]] static std::unique_ptr<QueuePoller> Open();
  [[gnu::visibility("hidden")]] ~QueuePoller();
  QueuePoller(const QueuePoller&) = delete;
  QueuePoller& operator=(const QueuePoller&) = delete;

  // Adds a descriptor, edge-triggered, reported as `id` (never 0, the wake signal's).
  // Fails with the errno of epoll_ctl (EEXIST: the set holds it already; EPERM: a
  // descriptor epoll cannot wait on).
  [[gnu::visibility("hidden"), nodiscard]] int Add(int fd, std::uint64_t id);
  [[gnu::visibility("hidden")]] void Remove(int fd);
  // Ends a Wait of the queue's thread (or the next one).
  [[gnu::visibility("hidden")]] void Signal();
  // Waits up to timeout_ms (-1: no limit) and writes the ids of the descriptors that
  // turned readable to `ready`; returns how many. A signal is taken, not reported.
  [[gnu::visibility("hidden")]] std::size_t Wait(int timeout_ms, std::span<std::uint64_t> ready);

 private:
  QueuePoller(int epoll, int wake) : epoll_(epoll), wake_(wake) {}
  int epoll_;
  int wake_;
};

}  // namespace platform::window_internal

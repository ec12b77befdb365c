// A queue's thread waiting on its own descriptors: the watched descriptors of its
// windows sit in the queue's epoll set beside the queue's wake signal, so that a
// descriptor turning readable wakes the thread that handles it, with no other
// thread in between. Until the first watch the thread waits on the condition.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>

#include "platform/window/queue.h"

namespace platform::window_internal {
namespace {

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  while (::poll(&p, 1, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return (p.revents & (POLLIN | POLLERR | POLLHUP)) != 0;
}

// A forked child has a copy of the queue of the thread that forked, poller and
// watches included, but the poller's set and signal are the parent's: the child
// drops them (closing only its own copies) and its watches made before the fork,
// and makes its own poller at its next watch.
void AdoptAfterFork(Queue& q) {
  const std::uint32_t self = ThisProcessId();
  if (q.poller_process == self) return;
  for (auto& [id, w] : q.watches) {
    if (w.registered != w.fd) ::close(w.registered);
  }
  q.watches.clear();
  q.poller.reset();
  q.in_poller_wait = false;
  q.poller_process = self;
}

void PostFor(Queue& q, Watch& w) {
  w.armed = false;
  if (!q.alive) return;
  q.posted.push_back(MSG{w.hwnd, w.message, w.wparam, w.lparam, 0});
  WakeLocked(q);
  q.wake.notify_one();
}

void PostReady(Queue& q, std::span<const std::uint64_t> ids) {
  for (std::uint64_t id : ids) {
    auto it = q.watches.find(id);
    // An edge while not armed is looked for again by the re-arm.
    if (it != q.watches.end() && it->second.armed) PostFor(q, it->second);
  }
}

int TimeoutMs(std::optional<Clock::time_point> until) {
  if (!until) return -1;
  // Rounded up: a wait never ends before the time it waits for.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - Clock::now()).count();
  return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
}

}  // namespace

bool WaitsOnDescriptors(Queue& q) { return q.poller != nullptr && q.poller_process == ThisProcessId(); }

void WakeLocked(Queue& q) {
  if (q.in_poller_wait && WaitsOnDescriptors(q)) {
    q.in_poller_wait = false;  // one signal ends the wait; more would wake it for nothing
    q.poller->Signal();
  }
}

void WaitLocked(Queue& q, std::unique_lock<std::mutex>& lock, std::optional<Clock::time_point> until) {
  if (!WaitsOnDescriptors(q)) {
    if (until) {
      q.wake.wait_until(lock, *until);
    } else {
      q.wake.wait(lock);
    }
    return;
  }
  // The poller lives as long as the queue (a child's copy is dropped only by its
  // one thread), so it is used unlocked while this thread waits.
  QueuePoller& poller = *q.poller;
  q.in_poller_wait = true;
  lock.unlock();
  std::array<std::uint64_t, 64> ready;
  const std::size_t n = poller.Wait(TimeoutMs(until), ready);
  lock.lock();
  q.in_poller_wait = false;
  PostReady(q, std::span(ready.data(), n));
}

void CollectReadyLocked(Queue& q) {
  if (!WaitsOnDescriptors(q)) return;
  std::array<std::uint64_t, 64> ready;
  const std::size_t n = q.poller->Wait(0, ready);
  PostReady(q, std::span(ready.data(), n));
}

std::uint64_t AddWatch(Queue& q, const Watch& watch) {
  std::lock_guard lock(q.mutex);
  AdoptAfterFork(q);
  if (!q.poller) q.poller = QueuePoller::Open();
  const std::uint64_t id = ++q.last_watch_id;
  Watch w = watch;
  w.registered = w.fd;
  // Added when readable already, the descriptor reports its first edge at once.
  int error = q.poller ? q.poller->Add(w.registered, id) : EPERM;
  if (error == EEXIST) {
    // Watched twice: the set holds each descriptor once, so this watch has a copy.
    w.registered = ::fcntl(w.fd, F_DUPFD_CLOEXEC, 0);
    error = w.registered >= 0 ? q.poller->Add(w.registered, id) : errno;
    if (error != 0 && w.registered >= 0) ::close(w.registered);
    if (error != 0) w.registered = w.fd;
  }
  // A descriptor epoll cannot wait on (a plain file) is always readable: it posts
  // now and at every re-arm, as poll would have it.
  w.in_set = error == 0;
  auto& added = q.watches.emplace(id, w).first->second;
  if (!added.in_set && Readable(added.fd)) PostFor(q, added);
  // The thread may be waiting on the condition still: from now on it waits on the set.
  q.wake.notify_one();
  return id;
}

void RearmWatch(Queue& q, std::uint64_t id) {
  std::lock_guard lock(q.mutex);
  AdoptAfterFork(q);
  auto it = q.watches.find(id);
  if (it == q.watches.end() || it->second.armed) return;
  it->second.armed = true;
  // What arrived while disarmed raised no new edge: looked for now.
  if (Readable(it->second.fd)) PostFor(q, it->second);
}

void RemoveWatch(Queue& q, std::uint64_t id) {
  std::lock_guard lock(q.mutex);
  AdoptAfterFork(q);
  auto it = q.watches.find(id);
  if (it == q.watches.end()) return;
  const Watch& w = it->second;
  if (w.in_set) q.poller->Remove(w.registered);
  if (w.registered != w.fd) ::close(w.registered);
  q.watches.erase(it);
}

}  // namespace platform::window_internal

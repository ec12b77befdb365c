// The descriptor watches of a process: one thread waits on an epoll set that holds
// every watched descriptor, edge-triggered, so it wakes only when something arrives.
// A re-arm happens on the owner's side: it looks once whether the descriptor is
// readable already (what arrived while the watch was not armed raised no new edge)
// and posts at once if so; it never has to wake the waiting thread.
#include "platform/window/descriptor_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/window/window.h"

namespace platform {
namespace {

struct Watch {
  int fd;
  HWND hwnd;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
  int registered = -1;  // the descriptor in the epoll set: fd, or a duplicate of it
  bool in_set = false;  // false for a descriptor epoll cannot wait on
  bool armed = true;
};

constexpr std::uint64_t kWakeId = 0;  // the epoll data of the stop signal

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  while (::poll(&p, 1, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return (p.revents & (POLLIN | POLLERR | POLLHUP)) != 0;
}

class Watcher {
 public:
  Watcher()
      : epoll_(::epoll_create1(EPOLL_CLOEXEC)), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    epoll_event stop{EPOLLIN, {.u64 = kWakeId}};
    (void)::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &stop);
    thread_ = std::thread([this] { Loop(); });
  }
  ~Watcher() {
    stopping_.store(true);
    const std::uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
    thread_.join();
    if (wake_ >= 0) ::close(wake_);
    if (epoll_ >= 0) ::close(epoll_);
  }
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

  std::uint64_t Add(Watch w) {
    std::lock_guard lock(mutex_);
    const std::uint64_t id = ++next_id_;
    epoll_event e{EPOLLIN | EPOLLET, {.u64 = id}};
    // Added when readable already, the descriptor raises its first event at once.
    w.registered = w.fd;
    bool inSet = ::epoll_ctl(epoll_, EPOLL_CTL_ADD, w.registered, &e) == 0;
    if (!inSet && errno == EEXIST) {
      // Watched twice: the set holds each descriptor once, so this watch has a copy.
      w.registered = ::fcntl(w.fd, F_DUPFD_CLOEXEC, 0);
      inSet = w.registered >= 0 && ::epoll_ctl(epoll_, EPOLL_CTL_ADD, w.registered, &e) == 0;
      if (!inSet && w.registered >= 0) ::close(w.registered);
      if (!inSet) w.registered = w.fd;
    }
    // A descriptor epoll cannot wait on (a plain file) is always readable: it posts
    // now and at every re-arm, as poll would have it.
    w.in_set = inSet;
    if (!inSet && Readable(w.fd)) PostFor(w);
    watches_.emplace(id, w);
    return id;
  }

  void Rearm(std::uint64_t id) {
    int fd = -1;
    {
      std::lock_guard lock(mutex_);
      auto it = watches_.find(id);
      if (it == watches_.end() || it->second.armed) return;
      it->second.armed = true;
      fd = it->second.fd;
    }
    if (!Readable(fd)) return;  // the next arrival raises an edge
    std::lock_guard lock(mutex_);
    auto it = watches_.find(id);
    // Still armed: the waiting thread has not posted for this arrival itself.
    if (it != watches_.end() && it->second.armed) PostFor(it->second);
  }

  // Once this returns the watch posts nothing more and the set no longer holds the
  // descriptor (posting happens under the same lock).
  void Remove(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    auto it = watches_.find(id);
    if (it == watches_.end()) return;
    const Watch& w = it->second;
    if (w.in_set) (void)::epoll_ctl(epoll_, EPOLL_CTL_DEL, w.registered, nullptr);
    if (w.registered != w.fd) ::close(w.registered);
    watches_.erase(it);
  }

 private:
  static void PostFor(Watch& w) {
    w.armed = false;
    PostMessage(w.hwnd, w.message, w.wparam, w.lparam);
  }

  void Loop() {
    epoll_event events[64];
    for (;;) {
      int ready = ::epoll_wait(epoll_, events, 64, -1);
      if (stopping_.load()) return;
      if (ready < 0) {
        if (errno == EINTR) continue;
        return;
      }
      std::lock_guard lock(mutex_);
      for (int i = 0; i < ready; ++i) {
        // epoll_event is packed: its data sits misaligned and is read by value, never
        // bound to a reference (the map's look-up takes its key by reference).
        const std::uint64_t id = events[i].data.u64;
        if (id == kWakeId) continue;
        auto it = watches_.find(id);
        // An edge while not armed is looked for again by the re-arm.
        if (it != watches_.end() && it->second.armed) PostFor(it->second);
      }
    }
  }

  std::mutex mutex_;
  std::map<std::uint64_t, Watch> watches_;
  std::uint64_t next_id_ = kWakeId;
  std::atomic<bool> stopping_{false};
  int epoll_;
  int wake_;
  std::thread thread_;
};

// The process's watcher, made at first use. A forked child has the parent's memory
// but not its polling thread: the child drops the copy (never touching its lock,
// which that thread may have held) and makes its own at its first watch, so a
// process that forks after a control exists still hears its descriptors at once.
struct WatcherSlot {
  WatcherSlot() {
    ::pthread_atfork(nullptr, nullptr, [] {
      WatcherSlot& slot = Slot();
      slot.inherited = slot.current.exchange(nullptr);
    });
  }
  ~WatcherSlot() { delete current.load(); }
  static WatcherSlot& Slot() {
    static WatcherSlot slot;
    return slot;
  }

  std::atomic<Watcher*> current{nullptr};
  Watcher* inherited = nullptr;  // the parent's copy: kept, never used or destroyed
};

Watcher& TheWatcher() {
  WatcherSlot& slot = WatcherSlot::Slot();
  if (Watcher* w = slot.current.load()) return *w;
  auto made = std::make_unique<Watcher>();
  Watcher* expected = nullptr;
  if (slot.current.compare_exchange_strong(expected, made.get())) return *made.release();
  return *expected;
}

}  // namespace

DescriptorWatch::DescriptorWatch(int fd, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
    : id_(fd < 0 ? 0 : TheWatcher().Add(Watch{fd, hwnd, message, wparam, lparam})) {}

DescriptorWatch::DescriptorWatch(DescriptorWatch&& other) noexcept : id_(std::exchange(other.id_, 0)) {}

DescriptorWatch& DescriptorWatch::operator=(DescriptorWatch&& other) noexcept {
  if (this != &other) {
    Stop();
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

DescriptorWatch::~DescriptorWatch() { Stop(); }

void DescriptorWatch::Rearm() {
  if (id_ != 0) TheWatcher().Rearm(id_);
}

void DescriptorWatch::Stop() {
  if (id_ != 0) TheWatcher().Remove(std::exchange(id_, 0));
}

}  // namespace platform

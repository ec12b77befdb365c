// The descriptor watches of a process: one polling thread, woken through an eventfd
// whenever the set of armed watches changes.
#include "platform/window/descriptor_watch.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/window/window.h"

namespace platform {
namespace {

struct Watch {
  int fd;
  HWND hwnd;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
  bool armed = true;
};

class Watcher {
 public:
  Watcher() : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), thread_([this] { Loop(); }) {}
  ~Watcher() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    Wake();
    thread_.join();
    if (wake_ >= 0) ::close(wake_);
  }
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

  std::uint64_t Add(const Watch& w) {
    std::uint64_t id = 0;
    {
      std::lock_guard lock(mutex_);
      id = ++next_id_;
      watches_.emplace(id, w);
    }
    Wake();
    return id;
  }

  void Rearm(std::uint64_t id) {
    {
      std::lock_guard lock(mutex_);
      auto it = watches_.find(id);
      if (it == watches_.end() || it->second.armed) return;
      it->second.armed = true;
    }
    Wake();
  }

  // Waits until the polling thread has started a round without the watch, so it
  // neither polls the descriptor nor posts for it afterwards.
  void Remove(std::uint64_t id) {
    std::unique_lock lock(mutex_);
    if (watches_.erase(id) == 0) return;
    const std::uint64_t after = rounds_ + 1;
    lock.unlock();
    Wake();
    lock.lock();
    round_done_.wait(lock, [&] { return rounds_ >= after || stopping_; });
  }

 private:
  void Wake() {
    const std::uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
  }

  void Loop() {
    std::vector<pollfd> fds;
    std::vector<std::uint64_t> ids;
    std::unique_lock lock(mutex_);
    for (;;) {
      ++rounds_;
      round_done_.notify_all();
      if (stopping_) return;
      fds.assign(1, pollfd{wake_, POLLIN, 0});
      ids.assign(1, 0);
      for (const auto& [id, w] : watches_) {
        if (!w.armed) continue;
        fds.push_back(pollfd{w.fd, POLLIN, 0});
        ids.push_back(id);
      }
      lock.unlock();
      int ready = ::poll(fds.data(), fds.size(), -1);
      if (ready < 0 && errno != EINTR) ready = 0;
      std::uint64_t drained = 0;
      if (fds[0].revents != 0) (void)!::read(wake_, &drained, sizeof drained);
      std::vector<Watch> due;
      lock.lock();
      for (std::size_t i = 1; i < fds.size(); ++i) {
        if ((fds[i].revents & (POLLIN | POLLERR | POLLHUP)) == 0) continue;
        auto it = watches_.find(ids[i]);
        if (it == watches_.end() || !it->second.armed) continue;
        it->second.armed = false;
        due.push_back(it->second);
      }
      // Posted under the lock: a watch removed now has posted its last message.
      for (const Watch& w : due) PostMessage(w.hwnd, w.message, w.wparam, w.lparam);
    }
  }

  std::mutex mutex_;
  std::condition_variable round_done_;
  std::map<std::uint64_t, Watch> watches_;
  std::uint64_t next_id_ = 0;
  std::uint64_t rounds_ = 0;
  bool stopping_ = false;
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

// A thread's message queue, shared by the window core (window.cpp) and the
// descriptor watches (queue_wait.cpp). Not for use outside platform/window.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/window/internal.h"
#include "platform/window/queue_poller.h"
#include "platform/window/types.h"

// The types have default visibility, as the descriptor watch (a public class) holds
// a queue; the functions are compiled hidden.
namespace platform::window_internal {

using Clock = std::chrono::steady_clock;

struct SentMessage {
  HWND hwnd;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
  SendCompletion done;
};

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  Clock::duration interval;
  Clock::time_point due;
  TIMERPROC proc;
};

// A descriptor watched for a window of the queue: its message is posted when the
// descriptor turns readable while armed, which disarms it until the next re-arm.
struct Watch {
  int fd;
  HWND hwnd;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
  int registered = -1;  // the descriptor in the poller's set: fd, or a duplicate of it
  bool in_set = false;  // false for a descriptor epoll cannot wait on
  bool armed = true;
};

// One thread's queue. Everything in it is guarded by `mutex`. Whatever arrives wakes
// the thread: through `wake` while it waits on the condition, through the poller's
// signal while it waits on its descriptors (`in_poller_wait`).
struct Queue {
  explicit Queue(std::uint32_t tid) : thread_id(tid) {}
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<MSG> posted;
  std::deque<SentMessage> sent;
  std::vector<Timer> timers;
  bool quit_pending = false;
  int quit_code = 0;
  bool alive = true;
  std::uint32_t thread_id;

  std::map<std::uint64_t, Watch> watches;
  std::uint64_t last_watch_id = 0;
  // Made at the first watch, by and for the process that made it: a forked child
  // has a copy of the parent's, which it never uses (see AdoptAfterFork).
  std::unique_ptr<QueuePoller> poller;
  std::uint32_t poller_process = 0;
  bool in_poller_wait = false;
};

}  // namespace platform::window_internal

#pragma GCC visibility push(hidden)
namespace platform::window_internal {

// ---- provided by window.cpp ----
std::uint32_t ThisProcessId();
// The queue of a window of this process, or nullptr.
std::shared_ptr<Queue> QueueOfWindow(HWND hwnd);

// ---- provided by queue_wait.cpp; `lock` (or the caller) holds q.mutex ----
// Wakes the queue's thread after something was queued for it.
void WakeLocked(Queue& q);
// Waits until woken, a watched descriptor turns readable, or `until`.
void WaitLocked(Queue& q, std::unique_lock<std::mutex>& lock, std::optional<Clock::time_point> until);
// Posts for the watched descriptors that are readable already, without waiting.
void CollectReadyLocked(Queue& q);
bool WaitsOnDescriptors(Queue& q);

std::uint64_t AddWatch(Queue& q, const Watch& w);
void RearmWatch(Queue& q, std::uint64_t id);
void RemoveWatch(Queue& q, std::uint64_t id);

}  // namespace platform::window_internal
#pragma GCC visibility pop

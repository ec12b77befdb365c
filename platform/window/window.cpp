// Windows, per-thread message queues, timers and message loops.
#include "platform/window/window.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/kernel/last_error.h"
#include "platform/window/internal.h"
#include "platform/window/published.h"
#include "platform/window/queue.h"

namespace platform {
namespace {

using window_internal::Clock;
using window_internal::Queue;
using window_internal::SendCompletion;
using window_internal::SentMessage;
using window_internal::Timer;

// The kernel thread id, not a pthread handle: queues are keyed by it, GetWindowThreadProcessId
// returns it, and PostThreadMessage looks queues up by it.
std::uint32_t ThisThreadId() { return static_cast<std::uint32_t>(::syscall(SYS_gettid)); }
// getpid() is a system call on every use; posting asks for it on every message. The
// cache is cleared in a forked child, which is a new process.
std::atomic<std::uint32_t> cached_pid{0};

}  // namespace

std::uint32_t window_internal::ThisProcessId() {
  std::uint32_t pid = cached_pid.load(std::memory_order_relaxed);
  // Zero means "not read yet", so the first call in a process, and the first after a fork, asks
  // the system.
  if (pid == 0) {
    static std::once_flag once;
    // The fork handler is registered once per process image; it runs in the child and clears the
    // cache, so the child's next call reads its own id instead of the parent's.
    std::call_once(once, [] { ::pthread_atfork(nullptr, nullptr, [] { cached_pid.store(0); }); });
    pid = static_cast<std::uint32_t>(::getpid());
    cached_pid.store(pid, std::memory_order_relaxed);
  }
  return pid;
}

namespace {

using window_internal::ThisProcessId;

// Milliseconds since the steady clock's epoch, cut to 32 bits, so the value wraps roughly every
// 49.7 days; MSG::time and the time passed to timer procedures come from here.
std::uint32_t NowMs() {
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
}

std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char keeps bytes above 0x7F from reaching tolower as negative values;
  // class names are matched case-insensitively through this.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// handler wins over proc, and proc over DefWindowProc (see CallProcedure). queue is the creating
// thread's queue, where all posts, sends and timers for the window go. user_data is atomic so
// Set/GetWindowLongPtr work from any thread without the state mutex. published is the window's
// table entry, empty when there is none.
struct Window {
  HWND hwnd = 0;
  std::string class_name;
  std::string title;
  WindowHandler handler;
  WNDPROC proc = nullptr;
  std::shared_ptr<Queue> queue;
  std::atomic<LONG_PTR> user_data{0};
  std::filesystem::path published;
};

struct State {
  std::mutex mutex;
  // threads holds weak pointers: the thread's QueueHolder owns its queue, and the map never keeps
  // a dead thread's queue alive.
  std::unordered_map<std::uint32_t, std::shared_ptr<Window>> windows;  // by low half of the handle
  std::map<std::string, WNDCLASS> classes;                            // by lower-case name
  std::unordered_map<std::uint32_t, std::weak_ptr<Queue>> threads;
  // Window numbers start at 1 and skip 0 on wrap, so the low half of a handle is never 0.
  std::uint32_t next_window = 1;
  UINT_PTR next_thread_timer = 1;
};

// Deliberately never destroyed: queues of threads that end late in the process's
// exit still find it.
State& S() {
  static State* state = new State;
  return *state;
}

void ShutdownQueue(const std::shared_ptr<Queue>& q);

// Destroyed at thread exit through the thread_local below, which shuts down the thread's queue and
// drops its windows.
struct QueueHolder {
  std::shared_ptr<Queue> queue;
  ~QueueHolder() {
    if (queue) ShutdownQueue(queue);
  }
};
thread_local QueueHolder tls_queue;

const std::shared_ptr<Queue>& CurrentQueue() {
  if (!tls_queue.queue) {
    // Created on first use by any call that needs the caller's queue; the thread is entered in the
    // threads map only then, so PostThreadMessage fails for a thread that has never touched its
    // queue.
    tls_queue.queue = std::make_shared<Queue>(ThisThreadId());
    std::lock_guard lock(S().mutex);
    S().threads[tls_queue.queue->thread_id] = tls_queue.queue;
  }
  return tls_queue.queue;
}

bool IsLocalHandle(HWND hwnd) { return hwnd != 0 && WindowProcessId(hwnd) == ThisProcessId(); }

// Returns a shared pointer so a caller can keep using the window after another thread erases it
// from the map.
std::shared_ptr<Window> FindLocal(HWND hwnd) {
  if (!IsLocalHandle(hwnd)) return nullptr;
  std::lock_guard lock(S().mutex);
  auto it = S().windows.find(static_cast<std::uint32_t>(hwnd));
  return it == S().windows.end() ? nullptr : it->second;
}

// Example: a window made with a lambda handler never reaches proc; a class with a null lpfnWndProc
// falls through to DefWindowProc.
LRESULT CallProcedure(const Window& w, UINT message, WPARAM wparam, LPARAM lparam) {
  if (w.handler) return w.handler(w.hwnd, message, wparam, lparam);
  if (w.proc) return w.proc(w.hwnd, message, wparam, lparam);
  return DefWindowProc(w.hwnd, message, wparam, lparam);
}

void HandleSent(SentMessage& m) {
  auto w = FindLocal(m.hwnd);
  // The window was destroyed after the message was queued: the sender learns "not handled" with
  // result 0.
  if (!w) {
    m.done(0, false);
    return;
  }
  LRESULT result = CallProcedure(*w, m.message, m.wparam, m.lparam);
  m.done(result, true);
}

// Handles waiting sent messages; `lock` is held on entry and on return.
void ServeSent(Queue& q, std::unique_lock<std::mutex>& lock) {
  while (!q.sent.empty()) {
    SentMessage m = std::move(q.sent.front());
    q.sent.pop_front();
    // The lock is dropped around the procedure so it can post or send to its own thread without
    // deadlocking; the loop then also serves messages that arrived meanwhile.
    lock.unlock();
    HandleSent(m);
    lock.lock();
  }
}

void ShutdownQueue(const std::shared_ptr<Queue>& q) {
  std::deque<SentMessage> orphans;
  {
    std::lock_guard lock(q->mutex);
    // Once alive is false, PostTo drops posts and SendLocalAsync completes sends at once as not
    // handled.
    q->alive = false;
    orphans.swap(q->sent);
    q->posted.clear();
    q->timers.clear();
  }
  // Completions run outside the queue lock: a sender's completion takes its own queue's mutex,
  // which may be this one.
  for (auto& m : orphans) m.done(0, false);
  std::vector<std::shared_ptr<Window>> dead;
  {
    std::lock_guard lock(S().mutex);
    S().threads.erase(q->thread_id);
    for (auto it = S().windows.begin(); it != S().windows.end();) {
      if (it->second->queue == q) {
        dead.push_back(it->second);
        it = S().windows.erase(it);
      } else {
        ++it;
      }
    }
  }
  // The thread is gone: its windows vanish without further calls to their procedures.
  for (auto& w : dead) {
    std::error_code ec;
    if (!w->published.empty()) std::filesystem::remove(w->published, ec);
  }
}

// Example: min 0x0100, max 0x0200 accepts WM_TIMER (0x0113); min and max both 0 accept everything,
// and want 0 accepts every window, thread messages included.
bool Matches(HWND want, UINT min, UINT max, HWND hwnd, UINT message) {
  if (want != 0 && hwnd != want) return false;
  if (min == 0 && max == 0) return true;
  return message >= min && message <= max;
}

enum class Took { kMessage, kQuit, kNone };

// The heart of GetMessage and PeekMessage: serve sent messages, then hand out the
// first matching posted message, the quit request, or a due timer, in that order.
// Watched descriptors that turned readable post their messages first, when the
// thread did not just wait on them: before posted messages are handed out, so that
// a busy queue does not keep them waiting, and before a look that does not wait.
Took TakeMessage(Queue& q, MSG* out, HWND filter, UINT min, UINT max, bool remove, bool wait,
                 std::optional<Clock::time_point> deadline) {
  std::unique_lock lock(q.mutex);
  bool waited = false;
  for (;;) {
    ServeSent(q, lock);
    // Skipped right after a wait, as the wait itself collects what woke it; when waiting with an
    // empty posted list, collecting is left to the wait.
    if (!waited && (!wait || !q.posted.empty())) window_internal::CollectReadyLocked(q);
    waited = false;
    auto it = std::find_if(q.posted.begin(), q.posted.end(),
                           [&](const MSG& m) { return Matches(filter, min, max, m.hwnd, m.message); });
    if (it != q.posted.end()) {
      *out = *it;
      out->time = NowMs();
      // Without remove (PM_NOREMOVE, WaitMessage) the message stays first in line for the next
      // call.
      if (remove) q.posted.erase(it);
      return Took::kMessage;
    }
    if (q.quit_pending) {
      *out = MSG{0, WM_QUIT, static_cast<WPARAM>(q.quit_code), 0, NowMs()};
      if (remove) q.quit_pending = false;
      return Took::kQuit;
    }
    auto now = Clock::now();
    Timer* next = nullptr;
    for (Timer& t : q.timers) {
      if (!Matches(filter, min, max, t.hwnd, WM_TIMER)) continue;
      // Only timers that pass the filter count, both for delivery and for how long to sleep.
      if (next == nullptr || t.due < next->due) next = &t;
    }
    if (next != nullptr && next->due <= now) {
      *out = MSG{next->hwnd, WM_TIMER, next->id, static_cast<LPARAM>(reinterpret_cast<std::uintptr_t>(next->proc)),
                 NowMs()};
      // Rescheduled from now, not from the old due time: a timer that fell behind by several
      // intervals yields one WM_TIMER, not a burst. Without remove it stays due.
      if (remove) next->due = now + next->interval;
      return Took::kMessage;
    }
    if (!wait) return Took::kNone;
    std::optional<Clock::time_point> until = deadline;
    // Sleep until the earlier of the caller's deadline and the next matching timer.
    if (next != nullptr && (!until || next->due < *until)) until = next->due;
    // A passed deadline with nothing to hand out ends the call; checked after the search, so a
    // timeout of zero still takes what is already there.
    if (deadline && *deadline <= now) return Took::kNone;
    window_internal::WaitLocked(q, lock, until);
    waited = true;
  }
}

void PostTo(Queue& q, const MSG& m) {
  {
    std::lock_guard lock(q.mutex);
    // Posts to a thread whose queue was shut down vanish; callers still report success.
    if (!q.alive) return;
    q.posted.push_back(m);
    window_internal::WakeLocked(q);
  }
  // Notified after the lock is released, so the woken thread does not block at once on the mutex.
  q.wake.notify_one();
}

HWND MakeWindow(std::string_view class_name, std::string_view window_name, WindowHandler handler, WNDPROC proc,
                void* create_param) {
  // Only an empty name is refused here; the CreateWindow overload taking a handler accepts any
  // other class name, registered or not.
  if (class_name.empty()) return 0;
  auto w = std::make_shared<Window>();
  w->class_name = std::string(class_name);
  w->title = std::string(window_name);
  w->handler = std::move(handler);
  w->proc = proc;
  w->queue = CurrentQueue();
  {
    std::lock_guard lock(S().mutex);
    std::uint32_t id = S().next_window++;
    if (S().next_window == 0) S().next_window = 1;
    // Example: process 1234 and window number 5 give 0x000004D200000005, which every process
    // decodes back to its owner.
    w->hwnd = (static_cast<HWND>(ThisProcessId()) << 32) | id;
    S().windows[id] = w;
  }
  window_internal::EnsureServer();
  // In the root's table from the start, as on Windows a window exists from its
  // first message on: other processes tell whether it lives from the table alone.
  w->published = window_internal::PublishWindow(w->hwnd, w->class_name, w->title);
  // Only a WM_CREATE answer of -1 refuses creation: handlers written as lambdas
  // answer 0 to everything they do not know, WM_NCCREATE included.
  CallProcedure(*w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(create_param));
  // A -1 answer runs the full DestroyWindow path (WM_DESTROY, WM_NCDESTROY, table entry removed)
  // before creation returns 0.
  if (CallProcedure(*w, WM_CREATE, 0, reinterpret_cast<LPARAM>(create_param)) == -1) {
    DestroyWindow(w->hwnd);
    return 0;
  }
  return w->hwnd;
}

}  // namespace

// ---- seam for remote.cpp ----
namespace window_internal {

bool IsLocalWindow(HWND hwnd) { return FindLocal(hwnd) != nullptr; }

std::shared_ptr<Queue> QueueOfWindow(HWND hwnd) {
  auto w = FindLocal(hwnd);
  return w ? w->queue : nullptr;
}

// False only for a window not found in this process; a post to one whose thread has shut down
// returns true and is dropped.
bool PostLocal(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto w = FindLocal(hwnd);
  if (!w) return false;
  PostTo(*w->queue, MSG{hwnd, message, wparam, lparam, 0});
  return true;
}

// done is called exactly once: by the window's thread after handling, by ShutdownQueue, or right
// here as not handled.
void SendLocalAsync(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, SendCompletion done) {
  auto w = FindLocal(hwnd);
  if (!w) {
    done(0, false);
    return;
  }
  Queue& q = *w->queue;
  {
    std::lock_guard lock(q.mutex);
    if (q.alive) {
      q.sent.push_back(SentMessage{hwnd, message, wparam, lparam, std::move(done)});
      window_internal::WakeLocked(q);
      // Cleared explicitly, as a moved-from std::function is not guaranteed empty; the test below
      // relies on it.
      done = nullptr;
    }
  }
  if (done) {
    done(0, false);
  } else {
    q.wake.notify_one();
  }
}

void ServeSentMessages() {
  // A thread without a queue has nothing sent to it; this does not create one.
  if (!tls_queue.queue) return;
  Queue& q = *tls_queue.queue;
  std::unique_lock lock(q.mutex);
  ServeSent(q, lock);
}

}  // namespace window_internal

// ---- classes and windows ----

ATOM RegisterClass(const WNDCLASS& window_class) {
  if (window_class.lpszClassName.empty()) return 0;
  std::lock_guard lock(S().mutex);
  // Duplicates are refused case-insensitively: "Main" after "MAIN" returns 0.
  auto [it, inserted] = S().classes.emplace(Lower(window_class.lpszClassName), window_class);
  if (!inserted) return 0;
  // The atom comes from the class count: the first class gets 0xC001, the second 0xC002.
  return static_cast<ATOM>(0xC000 + S().classes.size() % 0x4000);
}

bool UnregisterClass(std::string_view class_name) {
  std::lock_guard lock(S().mutex);
  return S().classes.erase(Lower(class_name)) == 1;
}

HWND CreateWindow(std::string_view class_name, std::string_view window_name, void* create_param) {
  WNDPROC proc = nullptr;
  {
    std::lock_guard lock(S().mutex);
    auto it = S().classes.find(Lower(class_name));
    if (it == S().classes.end()) return 0;
    // Only the procedure is copied out; MakeWindow runs without the state mutex, since it takes it
    // itself and calls the procedures.
    proc = it->second.lpfnWndProc;
  }
  return MakeWindow(class_name, window_name, nullptr, proc, create_param);
}

HWND CreateWindow(std::string_view class_name, std::string_view window_name, WindowHandler handler) {
  return MakeWindow(class_name, window_name, std::move(handler), nullptr, nullptr);
}

bool DestroyWindow(HWND hwnd) {
  std::shared_ptr<Window> w;
  {
    std::lock_guard lock(S().mutex);
    if (!IsLocalHandle(hwnd)) return false;
    auto it = S().windows.find(static_cast<std::uint32_t>(hwnd));
    if (it == S().windows.end()) return false;
    w = it->second;
  }
  // The window is still in the map during both messages, so the procedure can still use its
  // handle, e.g. GetWindowLongPtr.
  CallProcedure(*w, WM_DESTROY, 0, 0);
  CallProcedure(*w, WM_NCDESTROY, 0, 0);
  {
    std::lock_guard lock(S().mutex);
    S().windows.erase(static_cast<std::uint32_t>(hwnd));
  }
  {
    std::lock_guard lock(w->queue->mutex);
    // Posted messages and timers of this window are purged from its thread's queue; sent messages
    // already queued stay and are answered as not handled by HandleSent.
    auto& posted = w->queue->posted;
    posted.erase(std::remove_if(posted.begin(), posted.end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
                 posted.end());
    auto& timers = w->queue->timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                 timers.end());
  }
  std::error_code ec;
  if (!w->published.empty()) std::filesystem::remove(w->published, ec);
  return true;
}

bool IsWindow(HWND hwnd) {
  if (hwnd == 0) return false;
  // A local handle is settled by the map alone; remote handles go to the published table.
  if (IsLocalHandle(hwnd)) return FindLocal(hwnd) != nullptr;
  // The table knows: the owner is not asked, so a stopped or hung one costs nothing.
  return window_internal::PublishedWindowLives(hwnd);
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
  auto w = FindLocal(hwnd);
  // Any other index, or a window of another process, gives 0; exchange returns the previous value.
  if (!w || index != GWLP_USERDATA) return 0;
  return w->user_data.exchange(value);
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
  auto w = FindLocal(hwnd);
  if (!w || index != GWLP_USERDATA) return 0;
  return w->user_data.load();
}

std::uint32_t GetWindowThreadProcessId(HWND hwnd, std::uint32_t* process_id) {
  // The process id is filled for any live window, remote ones included, but the thread id is known
  // only for windows of this process: 0 otherwise.
  if (process_id) *process_id = IsWindow(hwnd) ? WindowProcessId(hwnd) : 0;
  auto w = FindLocal(hwnd);
  return w ? w->queue->thread_id : 0;
}

HWND FindWindow(const char* class_name, const char* window_name) {
  auto wanted = [&](std::string_view cls, std::string_view title) {
    if (class_name && Lower(cls) != Lower(class_name)) return false;
    if (window_name && title != window_name) return false;
    return true;
  };
  {
    std::lock_guard lock(S().mutex);
    std::vector<HWND> local;
    for (auto& [id, w] : S().windows) {
      if (wanted(w->class_name, w->title)) local.push_back(w->hwnd);
    }
    // Windows of this process are preferred; the smallest handle is the lowest window number.
    if (!local.empty()) return *std::min_element(local.begin(), local.end());
  }
  std::error_code ec;
  std::vector<std::filesystem::path> entries;
  // A directory that cannot be read sets ec and yields no entries, so the search ends with 0.
  for (const auto& entry : std::filesystem::directory_iterator(window_internal::PublishedWindowsDir(), ec))
    entries.push_back(entry.path());
  std::sort(entries.begin(), entries.end());
  for (const auto& path : entries) {
    const auto found = window_internal::LivePublishedWindow(path);
    // Entries of this process are skipped: its windows were already checked in the map above.
    if (!found || WindowProcessId(found->hwnd) == ThisProcessId()) continue;
    if (wanted(found->class_name, found->title)) return found->hwnd;
  }
  return 0;
}

// ---- posting and sending ----

bool PostMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (hwnd == 0) {
    // A null handle posts a thread message to the caller's own queue, which is created if needed.
    PostTo(*CurrentQueue(), MSG{0, message, wparam, lparam, 0});
    return true;
  }
  if (IsLocalHandle(hwnd)) {
    if (window_internal::PostLocal(hwnd, message, wparam, lparam)) return true;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  // Each outcome sets its own error: a missing window gives ERROR_INVALID_WINDOW_HANDLE, a full
  // connection ERROR_NOT_ENOUGH_QUOTA.
  switch (window_internal::RemotePost(hwnd, message, wparam, lparam)) {
    case window_internal::PostOutcome::kQueued:
      return true;
    case window_internal::PostOutcome::kNoWindow:
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return false;
    case window_internal::PostOutcome::kFull:
      SetLastError(ERROR_NOT_ENOUGH_QUOTA);
      return false;
  }
  return false;
}

bool PostThreadMessage(std::uint32_t thread_id, UINT message, WPARAM wparam, LPARAM lparam) {
  std::shared_ptr<Queue> q;
  {
    std::lock_guard lock(S().mutex);
    auto it = S().threads.find(thread_id);
    // lock() fails when the thread already ended and its queue is gone.
    if (it != S().threads.end()) q = it->second.lock();
  }
  if (!q) return false;
  PostTo(*q, MSG{0, message, wparam, lparam, 0});
  return true;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (!IsLocalHandle(hwnd)) {
    // A remote failure is indistinguishable from a procedure answering 0.
    return window_internal::RemoteSend(hwnd, message, wparam, lparam).value_or(0);
  }
  auto w = FindLocal(hwnd);
  if (!w) return 0;
  const auto& me = CurrentQueue();
  // The same thread calls the procedure directly, without queuing.
  if (w->queue == me) return CallProcedure(*w, message, wparam, lparam);

  // Another thread: queue it there and wait, serving what is sent to us meanwhile.
  struct Reply {
    bool done = false;
    LRESULT result = 0;
  };
  auto reply = std::make_shared<Reply>();
  std::shared_ptr<Queue> self = me;
  // The completion signals through the sender's own queue mutex and condition variable, so one
  // wait wakes the sender both for its reply and for messages sent to it.
  window_internal::SendLocalAsync(hwnd, message, wparam, lparam, [reply, self](LRESULT result, bool) {
    {
      std::lock_guard lock(self->mutex);
      reply->done = true;
      reply->result = result;
    }
    self->wake.notify_all();
  });
  // Locked only after SendLocalAsync returns: when the window is gone, the completion runs inline
  // and takes this same mutex.
  std::unique_lock lock(me->mutex);
  while (!reply->done) {
    // Serving sends while waiting keeps two threads that send to each other from deadlocking.
    // There is no time limit here; SendMessageTimeout provides one.
    if (!me->sent.empty()) {
      ServeSent(*me, lock);
      continue;
    }
    me->wake.wait(lock);
  }
  return reply->result;
}

void PostQuitMessage(int exit_code) {
  const auto& q = CurrentQueue();
  {
    std::lock_guard lock(q->mutex);
    // A second call before the quit is taken only replaces the exit code.
    q->quit_pending = true;
    q->quit_code = exit_code;
    window_internal::WakeLocked(*q);
  }
  q->wake.notify_one();
}

// ---- timers ----

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC timer_proc) {
  std::shared_ptr<Queue> q;
  if (hwnd != 0) {
    auto w = FindLocal(hwnd);
    if (!w) return 0;
    q = w->queue;
  } else {
    q = CurrentQueue();
  }
  // Windows raises intervals below 10 ms to 10 ms.
  auto interval = std::chrono::milliseconds(std::max<UINT>(elapse_ms, 10));
  {
    std::lock_guard lock(q->mutex);
    // A thread timer asked with id 0 gets a fresh id; lock order is queue mutex, then state mutex.
    // A window timer keeps id 0 as given.
    if (hwnd == 0 && id == 0) {
      std::lock_guard state_lock(S().mutex);
      id = S().next_thread_timer++;
    }
    auto it = std::find_if(q->timers.begin(), q->timers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    Timer t{hwnd, id, interval, Clock::now() + interval, timer_proc};
    // Same window and id replaces the timer, restarting its interval from now.
    if (it != q->timers.end()) {
      *it = t;
    } else {
      q->timers.push_back(t);
    }
    window_internal::WakeLocked(*q);
  }
  q->wake.notify_one();
  return id;
}

bool KillTimer(HWND hwnd, UINT_PTR id) {
  std::shared_ptr<Queue> q;
  if (hwnd != 0) {
    auto w = FindLocal(hwnd);
    if (!w) return false;
    q = w->queue;
  } else {
    q = CurrentQueue();
  }
  std::lock_guard lock(q->mutex);
  auto it = std::find_if(q->timers.begin(), q->timers.end(),
                         [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  // False for an id not set on this window or thread, including one already killed.
  if (it == q->timers.end()) return false;
  q->timers.erase(it);
  return true;
}

// ---- getting and dispatching ----

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max) {
  if (msg == nullptr) return -1;
  // -1 also for any handle of another process, since only local windows can be filtered on.
  if (hwnd != 0 && !FindLocal(hwnd)) return -1;
  Took took = TakeMessage(*CurrentQueue(), msg, hwnd, filter_min, filter_max, true, true, std::nullopt);
  // 1 for every message, WM_QUIT alone giving 0.
  return took == Took::kQuit ? 0 : 1;
}

bool PeekMessage(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove) {
  if (msg == nullptr) return false;
  // Never waits, but does serve sent messages and collect ready descriptors first.
  Took took = TakeMessage(*CurrentQueue(), msg, hwnd, filter_min, filter_max, (remove & PM_REMOVE) != 0, false,
                          std::nullopt);
  return took != Took::kNone;
}

bool TranslateMessage(const MSG*) { return false; }

LRESULT DispatchMessage(const MSG* msg) {
  if (msg == nullptr) return 0;
  // A timer with a procedure calls it instead of the window's procedure; the time argument is
  // taken now, not when the message was taken.
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    auto proc = reinterpret_cast<TIMERPROC>(static_cast<std::uintptr_t>(msg->lParam));
    proc(msg->hwnd, WM_TIMER, msg->wParam, NowMs());
    return 0;
  }
  // Thread messages (no window) are returned by GetMessage but never dispatched.
  if (msg->hwnd == 0) return 0;
  auto w = FindLocal(msg->hwnd);
  if (!w) return 0;
  return CallProcedure(*w, msg->message, msg->wParam, msg->lParam);
}

LRESULT DefWindowProc(HWND, UINT message, WPARAM, LPARAM) {
  // WM_NCCREATE must say yes for creation to go on.
  return message == WM_NCCREATE ? 1 : 0;
}

bool WaitMessage() {
  MSG ignored;
  // remove is false, so whatever ended the wait stays queued for the next GetMessage or
  // PeekMessage; sent messages are still served while waiting.
  TakeMessage(*CurrentQueue(), &ignored, 0, 0, 0, false, true, std::nullopt);
  return true;
}

bool WaitMessageFor(std::chrono::milliseconds timeout) {
  MSG ignored;
  // True when a message, quit request or due timer became available before the timeout.
  return TakeMessage(*CurrentQueue(), &ignored, 0, 0, 0, false, true, Clock::now() + timeout) != Took::kNone;
}

int RunMessageLoop() {
  MSG msg;
  while (GetMessage(&msg, 0, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  // GetMessage cannot return -1 here (non-null msg, no window filter), so the loop ends only on
  // WM_QUIT, whose wParam is the exit code.
  return static_cast<int>(msg.wParam);
}

PumpResult PumpMessagesUntil(const std::function<bool()>& done, std::optional<std::chrono::milliseconds> timeout) {
  std::optional<Clock::time_point> deadline;
  if (timeout) deadline = Clock::now() + *timeout;
  const auto& q = CurrentQueue();
  // done is checked before each take: when it is already true, kDone returns without touching the
  // queue.
  while (!done()) {
    MSG msg;
    Took took = TakeMessage(*q, &msg, 0, 0, 0, true, true, deadline);
    if (took == Took::kNone) return PumpResult::kTimeout;
    if (took == Took::kQuit) {
      // The quit request is put back so the enclosing message loop also ends.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return PumpResult::kQuit;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return PumpResult::kDone;
}

}  // namespace platform


// The libre loop thread: started with the first share, stopped with the last.
#include "runtimes/dialogic/src/sip/re_loop.h"

#include "runtimes/dialogic/src/sip/libre.h"

#include <future>
#include <mutex>
#include <thread>

namespace dlgsim::sip {

namespace {
// Message ids on the loop's queue.
constexpr int kRunTask = 1;
constexpr int kStop = 2;
}  // namespace

class ReLoop {
 public:
  ReLoop() {
    std::promise<bool> started;
    auto ready = started.get_future();
    thread_ = std::thread([this, &started] { Run(started); });
    running_ = ready.get();
    if (!running_) thread_.join();
  }

  ~ReLoop() {
    if (!running_) return;
    mqueue_push(queue_, kStop, nullptr);
    thread_.join();
  }

  ReLoop(const ReLoop&) = delete;
  ReLoop& operator=(const ReLoop&) = delete;

  bool Running() const { return running_; }
  bool OnThread() const { return std::this_thread::get_id() == thread_.get_id(); }

  bool Post(std::function<void()> task) {
    if (!running_) return false;
    auto* owned = new std::function<void()>(std::move(task));
    if (mqueue_push(queue_, kRunTask, owned) != 0) {
      delete owned;
      return false;
    }
    return true;
  }

 private:
  // libre keeps its loop state per thread once re_thread_init has run, so a loop
  // thread started after an earlier one stopped begins from a clean state.
  void Run(std::promise<bool>& started) {
    static std::once_flag library_ready;
    static int library_error = 0;
    std::call_once(library_ready, [] { library_error = libre_init(); });
    if (library_error != 0 || re_thread_init() != 0) {
      started.set_value(false);
      return;
    }
    if (mqueue_alloc(&queue_, &ReLoop::OnMessage, this) != 0) {
      re_thread_close();
      started.set_value(false);
      return;
    }
    started.set_value(true);
    re_main(nullptr);
    // Tasks still queued at the stop are dropped with the queue; their owners wait
    // for none of them (Call only runs while a share keeps the loop alive).
    mem_deref(queue_);
    re_thread_close();
  }

  static void OnMessage(int id, void* data, void* arg) {
    (void)arg;
    if (id == kStop) {
      re_cancel();
      return;
    }
    std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(data));
    (*task)();
  }

  std::thread thread_;
  mqueue* queue_ = nullptr;
  bool running_ = false;
};

namespace {
std::mutex g_loop_mutex;
std::weak_ptr<ReLoop> g_loop;

std::shared_ptr<ReLoop> AcquireLoop() {
  std::lock_guard lock(g_loop_mutex);
  auto loop = g_loop.lock();
  if (!loop) {
    loop = std::make_shared<ReLoop>();
    g_loop = loop;
  }
  return loop;
}
}  // namespace

ReLoopShare::ReLoopShare() : loop_(AcquireLoop()) {}

ReLoopShare::~ReLoopShare() {
  // The last share stops the thread; taking the lock keeps a new share from finding
  // the loop while it is being torn down.
  std::lock_guard lock(g_loop_mutex);
  loop_.reset();
}

bool ReLoopShare::Running() const { return loop_->Running(); }

bool ReLoopShare::OnLoopThread() const { return loop_->OnThread(); }

bool ReLoopShare::Post(std::function<void()> task) const { return loop_->Post(std::move(task)); }

bool ReLoopShare::Call(const std::function<void()>& task) const {
  if (loop_->OnThread()) {
    task();
    return true;
  }
  std::promise<void> done;
  auto finished = done.get_future();
  if (!loop_->Post([&task, &done] {
        task();
        done.set_value();
      }))
    return false;
  finished.wait();
  return true;
}

}  // namespace dlgsim::sip

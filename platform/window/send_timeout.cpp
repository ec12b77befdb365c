// SendMessageTimeout: a send to another thread or process that waits at most a
// limit, and not at all for a stopped owner.
#include "platform/window/send_timeout.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/window/internal.h"
#include "platform/window/process_status.h"
#include "platform/window/window.h"

namespace platform {

namespace {


// Another thread of this process: queue it there and wait for the answer, serving
// what is sent to us meanwhile.
bool SendToLocalThread(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                       std::chrono::steady_clock::time_point deadline, LRESULT* result) {
  struct Reply {
    std::mutex mutex;
    std::condition_variable done_cv;
    bool done = false;
    bool handled = false;
    LRESULT result = 0;
  };
  auto reply = std::make_shared<Reply>();
  window_internal::SendLocalAsync(hwnd, message, wparam, lparam, [reply](LRESULT r, bool handled) {
    {
      std::lock_guard lock(reply->mutex);
      reply->done = true;
      reply->handled = handled;
      reply->result = r;
    }
    reply->done_cv.notify_all();
  });
  std::unique_lock lock(reply->mutex);
  while (!reply->done) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    reply->done_cv.wait_for(lock, std::chrono::milliseconds(5));
    if (!reply->done) {
      lock.unlock();
      window_internal::ServeSentMessages();
      lock.lock();
    }
  }
  if (!reply->handled) return false;
  if (result != nullptr) *result = reply->result;
  return true;
}

}  // namespace

bool SendMessageTimeout(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT flags, UINT timeout_ms,
                        LRESULT* result) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  const std::uint32_t pid = WindowProcessId(hwnd);
  if (window_internal::IsLocalWindow(hwnd)) {
    // The calling thread's own window is a direct call, as with SendMessage.
    if (GetWindowThreadProcessId(hwnd, nullptr) == static_cast<std::uint32_t>(::syscall(SYS_gettid))) {
      const LRESULT r = SendMessage(hwnd, message, wparam, lparam);
      if (result != nullptr) *result = r;
      return true;
    }
    return SendToLocalThread(hwnd, message, wparam, lparam, deadline, result);
  }
  window_internal::RemoteWaitLimit limit{deadline, nullptr};
  if ((flags & SMTO_ABORTIFHUNG) != 0) limit.give_up = [pid] { return window_internal::ProcessStopped(pid); };
  const auto answer = window_internal::RemoteSendLimited(hwnd, message, wparam, lparam, limit);
  if (!answer) return false;
  if (result != nullptr) *result = *answer;
  return true;
}

}  // namespace platform

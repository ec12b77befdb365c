// Private seam between the window core (window.cpp) and the cross-process link
// (remote.cpp for the listener and sends, remote_post.cpp for posts). Not for use
// outside platform/window.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <chrono>

#include "platform/window/types.h"

// Compiled hidden: the seam is not part of libqrvlx_platform.so's exports.
#pragma GCC visibility push(hidden)
namespace platform::window_internal {

// Completion of a sent message: the result, and false when the window or its
// thread went away before the message was handled.
using SendCompletion = std::function<void(LRESULT result, bool handled)>;

// ---- provided by window.cpp ----
bool IsLocalWindow(HWND hwnd);
bool PostLocal(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Queues a sent message for the owner's thread; `done` runs on that thread once the
// window procedure returned (or at once, unhandled, when there is no such window).
void SendLocalAsync(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, SendCompletion done);
// Handles the messages sent to the calling thread that are waiting (if it has a queue).
void ServeSentMessages();

// ---- provided by remote.cpp ----
// Starts this process's listener once (idempotent).
void EnsureServer();
// Sends to the process owning hwnd and waits for the answer while serving messages
// sent to the calling thread; nullopt when that process cannot be reached.
std::optional<LRESULT> RemoteSend(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// How long a send may wait: until `deadline`, and no longer once `give_up` (asked
// between polls) says the owner will not answer. nullopt when either ends it.
struct RemoteWaitLimit {
  std::chrono::steady_clock::time_point deadline;
  std::function<bool()> give_up;
};
std::optional<LRESULT> RemoteSendLimited(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                                         const RemoteWaitLimit& limit);

// ---- provided by remote_post.cpp ----
enum class PostOutcome {
  kQueued,    // on its way: the owner queues it unless the window is gone by then
  kNoWindow,  // no such window, or its owner is gone
  kFull,      // the owner takes nothing (stopped, or far behind): nothing was sent
};
// Posts to a window of another process without waiting for it.
PostOutcome RemotePost(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace platform::window_internal
#pragma GCC visibility pop

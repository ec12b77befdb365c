// Private seam between the window core (window.cpp) and the cross-process link
// (remote.cpp). Not for use outside platform/window.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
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
// The folder where every window of the root is published: one file "<pid>.<id>"
// per window holding its class name and title, one per line.
std::filesystem::path PublishedWindowsDir();
// True while the process is stopped (Ctrl-Z, a debugger): it answers nothing then.
bool ProcessStopped(std::uint32_t pid);

// ---- provided by remote.cpp ----
enum class RemoteKind : std::uint32_t { kPost = 1, kSend = 2, kIsWindow = 3 };
// Starts this process's listener once (idempotent).
void EnsureServer();
// Asks the process owning hwnd; nullopt when that process cannot be reached.
// kSend waits for the answer while serving messages sent to the calling thread.
std::optional<LRESULT> RemoteCall(RemoteKind kind, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// How long a send may wait: until `deadline`, and no longer once `give_up` (asked
// between polls) says the owner will not answer. nullopt when either ends it.
struct RemoteWaitLimit {
  std::chrono::steady_clock::time_point deadline;
  std::function<bool()> give_up;
};
std::optional<LRESULT> RemoteSendLimited(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                                         const RemoteWaitLimit& limit);

}  // namespace platform::window_internal
#pragma GCC visibility pop

// Windows, message queues and timers.
//
// Each thread that owns windows or asks for messages has one message queue. A
// window belongs to the thread that created it; its window procedure runs only on
// that thread. Messages are:
//   posted  (PostMessage, from any thread or process): queued in posting order and
//           handed out by GetMessage/PeekMessage, then DispatchMessage calls the
//           window procedure;
//   sent    (SendMessage): a direct call on the owner's thread; from another thread
//           or process the sender blocks until the owner's thread takes the message
//           inside GetMessage, PeekMessage or its own SendMessage wait, and gets the
//           LRESULT back (a sender waiting serves messages sent to its own thread, so
//           two threads that send to each other do not deadlock);
//   timers  (SetTimer): WM_TIMER with the timer id is handed out when a timer is due
//           and no posted message is waiting; a timer never piles up;
//   quit    (PostQuitMessage): GetMessage returns 0 with WM_QUIT and the exit code
//           once no posted message is waiting.
// A nested loop (PumpMessagesUntil, a modal dialog, a synchronous wait) takes its
// messages from the same queue, so timers and posted messages of every window of
// the thread keep flowing; a quit request ends the nested loop and is posted again
// for the outer loop.
//
// Every window is published machine-wide under its class name, so FindWindow finds
// windows of other processes of the root, and IsWindow tells whether they live
// without asking their owner; PostMessage and SendMessage reach them through a Unix
// socket that each window-owning process listens on (a post without waiting for the
// owner). Parameters cross by value.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/window/atoms.h"
#include "platform/window/types.h"

namespace platform {

// A window procedure as a C++ callable (used in place of a class's WNDPROC).
using WindowHandler = std::function<LRESULT(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)>;

struct WNDCLASS {
  std::string lpszClassName;
  WNDPROC lpfnWndProc = nullptr;
};

// Registers a window class for this process; 0 when the name is empty or taken.
ATOM RegisterClass(const WNDCLASS& window_class);
bool UnregisterClass(std::string_view class_name);

// Creates a hidden window of a registered class owned by the calling thread. The
// procedure gets WM_NCCREATE and WM_CREATE (lParam = create_param); a WM_CREATE
// answer of -1 destroys the window and returns 0.
HWND CreateWindow(std::string_view class_name, std::string_view window_name, void* create_param = nullptr);
// Creates a window whose procedure is `handler`; the class name need not be
// registered (it is what FindWindow looks for).
HWND CreateWindow(std::string_view class_name, std::string_view window_name, WindowHandler handler);
// Sends WM_DESTROY and WM_NCDESTROY, kills the window's timers and drops the
// messages still queued for it.
bool DestroyWindow(HWND hwnd);
// True for a live window of this or another process of the root.
bool IsWindow(HWND hwnd);

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
// The owning thread's id (Linux thread id); the process id in *process_id.
std::uint32_t GetWindowThreadProcessId(HWND hwnd, std::uint32_t* process_id);

// Finds a window by class name (without regard to case) and, when given, exact
// title: first among this process's windows, then among every process of the root.
// nullptr for either means "any". 0 when none is found.
HWND FindWindow(const char* class_name, const char* window_name);

// Queues a message for the window's thread, without waiting for it even when the
// window belongs to another process. False with the last error
// ERROR_INVALID_WINDOW_HANDLE when there is no such window (or its process is gone),
// ERROR_NOT_ENOUGH_QUOTA when another process's window can take no more now (its
// process is stopped, or far behind), as with a full queue on Windows.
bool PostMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
bool PostThreadMessage(std::uint32_t thread_id, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
void PostQuitMessage(int exit_code);

// Returns the timer id (id itself when hwnd is not 0), or 0 on failure. Setting an
// existing (hwnd, id) replaces its interval.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC timer_proc = nullptr);
bool KillTimer(HWND hwnd, UINT_PTR id);

// 1 for a message, 0 for WM_QUIT, -1 for a window filter that is not a window.
// hwnd and the message range filter as on Windows (0, 0, 0 = everything).
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max);
bool PeekMessage(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove);
// There is no keyboard: nothing to translate.
bool TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Waits until the calling thread's queue has something to hand out.
bool WaitMessage();
// As WaitMessage, for at most `timeout`; false when the time ran out.
bool WaitMessageFor(std::chrono::milliseconds timeout);

// The outer loop: GetMessage, TranslateMessage, DispatchMessage until WM_QUIT;
// returns the exit code.
int RunMessageLoop();

enum class PumpResult { kDone, kQuit, kTimeout };
// A nested loop: dispatches the calling thread's messages until done() is true.
// A quit request ends it with kQuit after posting the quit request again, so the
// outer loop sees it too. With a timeout, kTimeout when it ran out first.
PumpResult PumpMessagesUntil(const std::function<bool()>& done,
                             std::optional<std::chrono::milliseconds> timeout = std::nullopt);

// Process and thread of a handle.
constexpr std::uint32_t WindowProcessId(HWND hwnd) { return static_cast<std::uint32_t>(hwnd >> 32); }

}  // namespace platform

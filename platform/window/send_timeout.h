// Sending a message with a time limit (SendMessageTimeout): the sender never waits
// longer than it chose for a window whose owner is slow, stopped or gone.
//
// SMTO_ABORTIFHUNG gives up at once, without waiting out the limit, when the owner
// cannot answer at all: here that is an owner process that is stopped (a job-control
// stop such as Ctrl-Z, or a debugger). A message given up on is lost: if the owner
// resumes later it may still handle it, and its answer goes nowhere.
#pragma once

#include "platform/window/types.h"

namespace platform {

inline constexpr UINT SMTO_NORMAL = 0x0000;
inline constexpr UINT SMTO_ABORTIFHUNG = 0x0002;

// While it waits, the sender serves messages sent to its own thread, as SendMessage
// does. True when the window's procedure handled the message within timeout_ms; its
// answer then goes to *result (when given). False when the window does not exist,
// its owner cannot be reached, is stopped (with SMTO_ABORTIFHUNG) or the time ran
// out; *result is then left as it was.
bool SendMessageTimeout(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT flags, UINT timeout_ms,
                        LRESULT* result);

}  // namespace platform

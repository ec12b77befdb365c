// What /proc tells about a process that owns windows: whether it still runs, is
// stopped, and when it started. Read without asking the process anything, so the
// answer comes at once even when the process is stopped or hung. Not for use
// outside platform/window.
#pragma once

#include <cstdint>
#include <optional>

#pragma GCC visibility push(hidden)
namespace platform::window_internal {

struct ProcessStatus {
  char state = 0;               // the state letter: R, S, D, T, t, Z, X ...
  std::uint64_t start_time = 0;  // clock ticks since boot
};

// nullopt when there is no such process (or it cannot be read).
std::optional<ProcessStatus> ReadProcessStatus(std::uint32_t pid);

// A process that ended and is not yet reaped is a zombie: it runs no more.
bool IsRunningOrStopped(const ProcessStatus& status);
// Stopped by a signal (Ctrl-Z, SIGSTOP) or by a tracer: it answers nothing then.
bool ProcessStopped(std::uint32_t pid);
// The calling process's start time, read once per process.
std::uint64_t OwnStartTime();

}  // namespace platform::window_internal
#pragma GCC visibility pop

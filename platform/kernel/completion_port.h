// I/O completion ports: a queue of finished operations that one or more threads wait
// on, as CreateIoCompletionPort / PostQueuedCompletionStatus /
// GetQueuedCompletionStatus.
//
// A handle is associated with a port under a key. Here a handle is a descriptor of a
// datagram socket whose other end reports finished operations: every datagram it
// delivers is one IoCompletionRecord. A wait takes the oldest completion of any
// associated handle or of the port's own posts and gives its key, its byte count and
// its overlapped value. An associated handle that reaches its end (the reporting side
// closed) is dropped from the port.
//
// Results, as the Windows calls give them:
//   - a completion that succeeded: true, key, bytes and overlapped set;
//   - a completion that reports an error: false, key, bytes and overlapped set, the
//     thread's last error = the record's error (ERROR_SEM_TIMEOUT among them);
//   - the time-out ran out: false, overlapped null, last error WAIT_TIMEOUT_ERROR;
//   - the port is closed or broken: false, overlapped null, last error set.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/kernel/last_error.h"

namespace platform {

// Wait for ever.
inline constexpr DWORD kInfiniteWait = 0xFFFFFFFFu;

// What the reporting end of an associated handle writes per finished operation.
struct IoCompletionRecord {
  void* overlapped = nullptr;
  std::uint32_t bytes = 0;
  std::uint32_t error = 0;  // 0: success
};

class CompletionPort;

// The port, owned by its creator: destroying it closes the port.
using CompletionPortHandle = std::unique_ptr<CompletionPort>;

struct Completion {
  std::uintptr_t key = 0;
  std::uint32_t bytes = 0;
  void* overlapped = nullptr;
};

class CompletionPort {
 public:
  // A new port; nullptr and last error set on failure.
  [[nodiscard]] static CompletionPortHandle Create();
  CompletionPort(const CompletionPort&) = delete;
  CompletionPort& operator=(const CompletionPort&) = delete;
  ~CompletionPort();

  // Delivers the completions of handle (a descriptor, not taken over: the caller keeps
  // it open while it is associated) under key. False and last error on failure.
  [[nodiscard]] bool Associate(int handle, std::uintptr_t key);
  // Queues a completion of the port's own.
  [[nodiscard]] bool Post(std::uint32_t bytes, std::uintptr_t key, void* overlapped);
  // Waits up to timeout_ms (kInfiniteWait: for ever) for a completion; see the results
  // above.
  [[nodiscard]] bool Wait(Completion* completion, DWORD timeout_ms);

 private:
  struct State;
  explicit CompletionPort(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// The Windows-shaped calls. CreateIoCompletionPort with no port creates one and
// associates handle (-1: none) with it; with a port, associates handle and returns
// nothing.
[[nodiscard]] CompletionPortHandle CreateIoCompletionPort(int handle, std::uintptr_t key);
[[nodiscard]] bool CreateIoCompletionPort(int handle, CompletionPort& port, std::uintptr_t key);
[[nodiscard]] bool PostQueuedCompletionStatus(CompletionPort& port, std::uint32_t bytes, std::uintptr_t key,
                                              void* overlapped);
[[nodiscard]] bool GetQueuedCompletionStatus(CompletionPort& port, std::uint32_t* bytes, std::uintptr_t* key,
                                             void** overlapped, DWORD timeout_ms);

}  // namespace platform

// Named mutexes: machine-wide locks owned by one thread.
//
// A mutex is recursive for its owning thread, exists while any handle to it is
// open in any process, and when its owner dies (thread end, process crash or kill)
// the next waiter obtains it with WAIT_ABANDONED. It is a robust, process-shared,
// recursive pthread mutex in named shared memory (platform/kernel/shared_memory.h).
#pragma once

#include <expected>
#include <string_view>

#include "platform/kernel/last_error.h"
#include "platform/kernel/shared_memory.h"

namespace platform {

inline constexpr DWORD INFINITE = 0xFFFFFFFF;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_ABANDONED = 0x80;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

class Mutex {
 public:
  Mutex() = default;
  ~Mutex();
  Mutex(Mutex&& other) noexcept;
  Mutex& operator=(Mutex&& other) noexcept;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  // Opens the mutex of that name or creates it; created() tells which. Only the
  // creator gets initial ownership (as with an existing mutex elsewhere, the flag
  // is ignored when the mutex already existed). Last error: ERROR_ALREADY_EXISTS
  // when it existed, else ERROR_SUCCESS.
  [[nodiscard]] static std::expected<Mutex, DWORD> Create(std::string_view name,
                                                          bool initial_owner);
  // Opens an existing mutex (ERROR_FILE_NOT_FOUND when none exists).
  [[nodiscard]] static std::expected<Mutex, DWORD> Open(std::string_view name);
  // True while a handle of the name is open anywhere; keeps the last error.
  static bool Exists(std::string_view name);

  bool valid() const { return memory_.valid(); }
  bool created() const { return memory_.created(); }
  // A number for traces (the descriptor behind the handle), -1 when closed.
  long handle() const { return memory_.fd(); }

  // WAIT_OBJECT_0 or WAIT_ABANDONED (owned), WAIT_TIMEOUT, or WAIT_FAILED with the
  // last error set. A timeout of 0 tries without waiting.
  DWORD Wait(DWORD timeout_ms);
  // Releases one level of ownership; false with ERROR_NOT_OWNER when the calling
  // thread does not own it.
  [[nodiscard]] bool Release();

  // Closes the handle. A mutex still owned through this handle is not released:
  // its mapping is kept until the process ends, and the owner's death abandons it.
  [[nodiscard]] DWORD close();

 private:
  SharedMemory memory_;
  int holds_ = 0;  // ownership levels taken through this handle
};

// The names of the platform calls, for code that reads like its design.
[[nodiscard]] inline std::expected<Mutex, DWORD> CreateMutex(std::string_view name,
                                                             bool initial_owner) {
  return Mutex::Create(name, initial_owner);
}
[[nodiscard]] inline std::expected<Mutex, DWORD> OpenMutex(std::string_view name) {
  return Mutex::Open(name);
}
inline DWORD WaitForSingleObject(Mutex& mutex, DWORD timeout_ms) { return mutex.Wait(timeout_ms); }
[[nodiscard]] inline bool ReleaseMutex(Mutex& mutex) { return mutex.Release(); }

}  // namespace platform

// Named mutexes as robust, recursive, process-shared pthread mutexes in shared memory.
#include "platform/kernel/mutex.h"

#include <pthread.h>
#include <time.h>

#include <cerrno>
#include <utility>

namespace platform {
namespace {

constexpr std::string_view kKind = "mutex";

pthread_mutex_t* MutexIn(const SharedMemory& memory) {
  return static_cast<pthread_mutex_t*>(memory.data());
}

void InitialiseMutex(void* data) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(static_cast<pthread_mutex_t*>(data), &attr);
  pthread_mutexattr_destroy(&attr);
}

}  // namespace

Mutex::~Mutex() { (void)close(); }

Mutex::Mutex(Mutex&& other) noexcept
    : memory_(std::move(other.memory_)), holds_(std::exchange(other.holds_, 0)) {}

Mutex& Mutex::operator=(Mutex&& other) noexcept {
  if (this != &other) {
    (void)close();
    memory_ = std::move(other.memory_);
    holds_ = std::exchange(other.holds_, 0);
  }
  return *this;
}

std::expected<Mutex, DWORD> Mutex::Create(std::string_view name, bool initial_owner) {
  bool owned = false;
  auto memory = SharedMemory::Create(
      name, sizeof(pthread_mutex_t),
      [&](void* data) {
        InitialiseMutex(data);
        // Taken before the gate opens, so no other process can come first.
        if (initial_owner) owned = pthread_mutex_lock(static_cast<pthread_mutex_t*>(data)) == 0;
      },
      kKind);
  if (!memory) return std::unexpected(memory.error());
  DWORD status = GetLastError();
  Mutex mutex;
  mutex.memory_ = std::move(*memory);
  mutex.holds_ = owned ? 1 : 0;
  SetLastError(status);
  return mutex;
}

std::expected<Mutex, DWORD> Mutex::Open(std::string_view name) {
  auto memory = SharedMemory::Open(name, sizeof(pthread_mutex_t), kKind);
  if (!memory) return std::unexpected(memory.error());
  Mutex mutex;
  mutex.memory_ = std::move(*memory);
  SetLastError(ERROR_SUCCESS);
  return mutex;
}

bool Mutex::Exists(std::string_view name) { return SharedMemory::Exists(name, kKind); }

DWORD Mutex::Wait(DWORD timeout_ms) {
  if (!valid()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  pthread_mutex_t* m = MutexIn(memory_);
  int rc;
  if (timeout_ms == INFINITE) {
    rc = pthread_mutex_lock(m);
  } else if (timeout_ms == 0) {
    rc = pthread_mutex_trylock(m);
  } else {
    struct timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += timeout_ms / 1000;
    deadline.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
      deadline.tv_sec += 1;
      deadline.tv_nsec -= 1000000000L;
    }
    rc = pthread_mutex_clocklock(m, CLOCK_MONOTONIC, &deadline);
  }
  switch (rc) {
    case 0:
      ++holds_;
      return WAIT_OBJECT_0;
    case EOWNERDEAD:
      // The owner died holding it: ours now, reported as abandoned.
      pthread_mutex_consistent(m);
      ++holds_;
      return WAIT_ABANDONED;
    case EBUSY:
    case ETIMEDOUT:
      return WAIT_TIMEOUT;
    default:
      SetLastErrorFromErrno(rc);
      return WAIT_FAILED;
  }
}

bool Mutex::Release() {
  if (!valid()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  int rc = pthread_mutex_unlock(MutexIn(memory_));
  if (rc != 0) {
    SetLastError(rc == EPERM ? ERROR_NOT_OWNER : ErrorFromErrno(rc));
    return false;
  }
  if (holds_ > 0) --holds_;
  return true;
}

DWORD Mutex::close() {
  if (!valid()) return ERROR_SUCCESS;
  if (holds_ > 0) {
    // The owning thread's robust list still points into this mapping; unmapping it
    // would corrupt that list. Keep it; the owner's death abandons the mutex.
    memory_.Abandon();
    holds_ = 0;
    return ERROR_SUCCESS;
  }
  return memory_.close();
}

}  // namespace platform

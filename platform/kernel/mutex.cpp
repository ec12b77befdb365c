// Named mutexes as robust, recursive, process-shared pthread mutexes in shared memory.
#include "platform/kernel/mutex.h"

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <new>
#include <utility>

namespace platform {
namespace {

constexpr std::string_view kKind = "mutex";

// What the shared memory holds: the lock, and which thread owns it how many times.
// The owner is kept beside the lock so that a release by a thread that does not own
// it is refused here and never reaches pthread_mutex_unlock. `owner` is read by any
// thread (lock-free, hence valid across processes); `levels` only by the owner.
struct SharedMutex {
  pthread_mutex_t lock;
  std::atomic<pid_t> owner;  // thread id of the owner, 0 when free
  int levels;

  bool OwnedByCaller() const { return owner.load() == gettid(); }
  // After a successful lock: one more level for the owner, or a new owner.
  void Taken() {
    if (OwnedByCaller()) {
      ++levels;
    } else {
      TakenOver();
    }
  }
  // A free mutex, or one whose owner died (its levels died with it, and a new thread
  // may carry its number).
  void TakenOver() {
    owner.store(gettid());
    levels = 1;
  }
  // Before unlocking: the owner gives up one level, the last one frees it.
  void Giving() {
    if (--levels == 0) owner.store(0);
  }
};
static_assert(std::atomic<pid_t>::is_always_lock_free);

SharedMutex& MutexIn(const SharedMemory& memory) { return *static_cast<SharedMutex*>(memory.data()); }

void InitialiseMutex(void* data) {
  auto* shared = new (data) SharedMutex{};
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&shared->lock, &attr);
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
      name, sizeof(SharedMutex),
      [&](void* data) {
        InitialiseMutex(data);
        // Taken before the gate opens, so no other process can come first.
        auto& shared = *static_cast<SharedMutex*>(data);
        owned = initial_owner && pthread_mutex_lock(&shared.lock) == 0;
        if (owned) shared.Taken();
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
  auto memory = SharedMemory::Open(name, sizeof(SharedMutex), kKind);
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
  SharedMutex& shared = MutexIn(memory_);
  pthread_mutex_t* m = &shared.lock;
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
      shared.Taken();
      ++holds_;
      return WAIT_OBJECT_0;
    case EOWNERDEAD:
      // The owner died holding it: ours now, reported as abandoned.
      pthread_mutex_consistent(m);
      shared.TakenOver();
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
  SharedMutex& shared = MutexIn(memory_);
  if (!shared.OwnedByCaller()) {
    SetLastError(ERROR_NOT_OWNER);
    return false;
  }
  shared.Giving();
  int rc = pthread_mutex_unlock(&shared.lock);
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

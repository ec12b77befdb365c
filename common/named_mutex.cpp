// NamedMutex: the named-mutex object with its debug traces.
#include "common/named_mutex.h"

#include <string>

#include "common/log.h"
#include "platform/kernel/last_error.h"

namespace {

// The constructor cuts longer names to this many characters before creating the mutex, so two
// names that differ only past this point reach the same mutex.
constexpr std::size_t kMaxName = 255;

// Falls back to the decimal code when no message text is found. Trailing CR and LF are stripped so
// the text fits inside one debug line.
std::string MessageWithoutLineBreak(platform::DWORD code) {
  std::string text;
  if (platform::FormatMessage(code, text) != platform::ERROR_SUCCESS) return std::to_string(code);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

// Opens or creates the mutex without taking it. When that fails the handle stays empty and
// ownership stays kNotTried; kNoAttempt or any other mode also leaves it kNotTried.
NamedMutex::NamedMutex(const char* name, int mode, bool auto_delete, bool trace)
    : auto_delete_(auto_delete), trace_(trace), name_(std::string(name).substr(0, kMaxName)) {
  auto created = platform::CreateMutex(name_, false);
  if (!created) {
    if (trace_) {
      DebugOutputf("Mutex '%s' Failed! Error = %d\n", name_.c_str(), static_cast<int>(created.error()));
    }
    return;
  }
  handle_ = std::move(*created);
  if (mode == kWait) {
    Wait();
  } else if (mode == kTry) {
    Try();
  }
}

// With auto delete, only an owned mutex is released; a mutex that is not owned is only traced.
NamedMutex::~NamedMutex() {
  if (auto_delete_) {
    if (ownership_ == kOwned) {
      Release();
    } else if (trace_) {
      DebugOutputf("Mutex '%s' set to AutoDelete but object not owned at destruction.\n", name_.c_str());
    }
  }
  // Without auto delete an owned mutex stays owned: closing the handle does not
  // release it, the owner's thread does (or its end abandons it).
  (void)handle_.close();
}

// Waits with no time limit. Every result other than WAIT_FAILED counts as ownership, and the
// result number is traced.
bool NamedMutex::Wait() {
  platform::DWORD result = handle_.Wait(platform::INFINITE);
  if (result == platform::WAIT_FAILED) {
    if (trace_) {
      DebugOutputf("Mutex '%s' WaitForSingleObject call returned an error %d!\n", name_.c_str(),
                   static_cast<int>(platform::GetLastError()));
    }
    ownership_ = kNotOwned;
    return false;
  }
  if (trace_) {
    DebugOutputf("Mutex \"%s\" Obtained, WaitForSingleObject returned %d.\n", name_.c_str(),
                 static_cast<int>(result));
  }
  ownership_ = kOwned;
  return true;
}

// A zero timeout: WAIT_TIMEOUT means another thread holds the mutex right now.
bool NamedMutex::Try() {
  platform::DWORD result = handle_.Wait(0);
  if (result == platform::WAIT_TIMEOUT) {
    if (trace_) DebugOutputf("Mutex '%s' ownership not obtained without wating.\n", name_.c_str());
    ownership_ = kNotOwned;
    return false;
  }
  if (result == platform::WAIT_FAILED) {
    if (trace_) {
      DebugOutputf("Mutex '%s' WaitForSingleObject call returned an error %d!\n", name_.c_str(),
                   static_cast<int>(platform::GetLastError()));
    }
    ownership_ = kNotOwned;
    return false;
  }
  if (trace_) DebugOutputf("Mutex '%s' ownership obtained without waiting.\n", name_.c_str());
  ownership_ = kOwned;
  return true;
}

// Ownership is marked kNotOwned even when the release call fails.
void NamedMutex::Release() {
  if (handle_.Release()) {
    if (trace_) DebugOutputf("Mutex '%s' Released.\n", name_.c_str());
  } else if (trace_) {
    DebugOutputf("Mutex '%s' Release call returned an error %s!\n", name_.c_str(),
                 MessageWithoutLineBreak(platform::GetLastError()).c_str());
  }
  ownership_ = kNotOwned;
}

// Asks by the stored name, which may have been shortened.
bool NamedMutex::Exists() const { return platform::Mutex::Exists(name_); }

bool NamedMutex::Exists(const char* name) { return platform::Mutex::Exists(name); }

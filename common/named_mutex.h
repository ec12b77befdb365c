// A named, machine-wide mutex held by one thread: the lock on a phone line, on
// line assignment, on a simulator.
//
// The mutex is recursive for its owning thread, exists while any handle to it is
// open in any process, and is released as abandoned when its owner dies (the next
// waiter obtains it). With trace set, every step is written to the debug output.
#pragma once

#include <string>

#include "platform/kernel/mutex.h"

class NamedMutex {
 public:
  // Creation modes.
  static constexpr int kWait = 0;       // wait without limit
  static constexpr int kTry = 1;        // try without waiting
  static constexpr int kNoAttempt = 2;  // any other value: no attempt

  // Ownership states.
  static constexpr int kNotTried = 0;
  static constexpr int kOwned = 1;
  static constexpr int kNotOwned = 2;  // failed, refused or released

  NamedMutex(const char* name, int mode, bool auto_delete = false, bool trace = false);
  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  bool Wait();
  bool Try();
  void Release();
  // True when a mutex of this name exists anywhere on the machine.
  bool Exists() const;
  bool IsOwned() const { return ownership_ == kOwned; }
  int Ownership() const { return ownership_; }
  const std::string& Name() const { return name_; }

  // True when a mutex of the given name exists anywhere on the machine.
  static bool Exists(const char* name);

 private:
  platform::Mutex handle_;
  bool auto_delete_;
  bool trace_;
  std::string name_;  // at most 255 characters
  int ownership_ = kNotTried;
};

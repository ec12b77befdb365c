// The time-out of an ISDN call being placed: a thread that waits for the time-out and
// then ends the line's wait as a task failure, unless the call completed first.
//
// Exactly one side wins: the time-out and the control's thread (the call completed)
// both claim the one atomic hand-over, and whoever claims it first decides. Cancelling
// wakes the thread; a thread is never killed.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace dialogic {

class MakeCallTimer {
 public:
  // Starts the thread for `line`, due after `timeout`.
  MakeCallTimer(int line, std::chrono::milliseconds timeout);
  // Cancels (when still pending) and joins the thread.
  ~MakeCallTimer();
  MakeCallTimer(const MakeCallTimer&) = delete;
  MakeCallTimer& operator=(const MakeCallTimer&) = delete;

  // Claims the hand-over for the completed call and wakes the thread: true when the
  // time-out had not fired (and now never will), false when it already had.
  bool Cancel();

 private:
  enum Claim : int { kPending, kCancelled, kFired };
  void Run(int line, std::chrono::milliseconds timeout);

  std::atomic<int> claim_{kPending};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool woken_ = false;
  std::thread thread_;
};

}  // namespace dialogic

// The ISDN make-call time-out thread.
#include "dialogic/make_call_timer.h"

#include "channels/scchan.h"
#include "channels/term_event.h"
#include "dialogic/dx_runtime.h"

namespace dialogic {

// Runs the time-out thread for one outgoing call. Run sleeps until Cancel sets woken_ or the
// time-out passes. Only on time-out does it try to move the claim from pending to fired and end
// the line's wait as a task failure. Cancel tries to move pending to cancelled, so at most one
// side acts. thread_ is declared last, so the thread starts after every other member exists.
MakeCallTimer::MakeCallTimer(int line, std::chrono::milliseconds timeout)
    : thread_([this, line, timeout] { Run(line, timeout); }) {}

MakeCallTimer::~MakeCallTimer() {
  Cancel();
  thread_.join();
}

bool MakeCallTimer::Cancel() {
  int expected = kPending;
  const bool won = claim_.compare_exchange_strong(expected, kCancelled);
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  wake_.notify_one();
  return won;
}

void MakeCallTimer::Run(int line, std::chrono::milliseconds timeout) {
  {
    std::unique_lock lock(mutex_);
    // The predicate makes a cancel before or during the wait return true, and the thread then
    // leaves without claiming.
    if (wake_.wait_for(lock, timeout, [this] { return woken_; })) return;
  }
  int expected = kPending;
  // Losing this exchange means Cancel claimed first.
  if (!claim_.compare_exchange_strong(expected, kFired)) return;
  const qrvlx::ChannelTableUse use;
  qrvlx::SetTermEvent(line, CCEV_TASKFAIL, 0);
}

}  // namespace dialogic

// Call operations of IPLink lines. Each arms the line's termination before it starts
// the layer's operation, so that the callback that ends it (16 make call, 32 answer,
// 64 reject, 128 drop, -1 failure) ends this wait and no earlier one.
#include "dialogic/iplink_line_ops.h"

#include "channels/line_checks.h"
#include "channels/line_owner.h"
#include "channels/scchan.h"
#include "channels/term_event.h"
#include "common/log.h"
#include "dialogic/cpa.h"
#include "dialogic/iplink_calls.h"

namespace dialogic {

using qrvlx::LineOwner;
using qrvlx::Status;

namespace {

// Error codes reported for a failed dial, a failed hook operation and a failed restart.
constexpr unsigned kErrDial = 20037;
constexpr unsigned kErrHook = 20010;
constexpr unsigned kErrRestart = 20125;

// The layer's make-call outcomes.
constexpr long kOutcomeConnected = 256;
constexpr long kOutcomeCleared = 512;

// The CPA results an IPLink call maps onto.
constexpr int kCpaError = 1;
constexpr int kCpaConnected = 2;
constexpr int kCpaNoAnswer = 5;

// Reported when WaitForTermEvent returns false, that is when the wait ended without the
// operation's callback.
Status AppTerminated(LineOwner* control) {
  return static_cast<Status>(qrvlx::ReportError(control, qrvlx::kTermAppTerminated,
                                                "The Application was terminated while an action was in progress."));
}

// Starts one layer operation and waits for the callback that ends it; `expected` is
// that callback's code; `name` names the layer's call in the errors.
Status StartAndWait(LineOwner* control, int line, int expected, int (*start)(int device, int cause), const char* name) {
  // The termination is armed before the layer call starts, so a callback that fires before start
  // returns is not lost. A callback other than `expected`, such as -1 during an answer, reports
  // the error with that callback's data.
  qrvlx::ScChan& ch = *qrvlx::Chan(line);
  const int device = ch.hIPLinkDevice;
  if (Status st = qrvlx::PrepareTermEvent(control, line)) return st;
  if (const int error = start(device, 0); error != 0)
    return static_cast<Status>(qrvlx::ReportError(control, kErrHook, "API error %s(0x%x)=%d", name, device, error));
  if (!qrvlx::WaitForTermEvent(line)) return AppTerminated(control);
  if (ch.TermEvent.Load() != expected)
    return static_cast<Status>(qrvlx::ReportError(control, kErrHook,
                                                  "API error %s(0x%x) started OK but terminated with an error %d", name,
                                                  device, ch.TermEventData.Load()));
  return 0;
}

// Adapts IpAnswerCall to the (device, cause) shape StartAndWait takes; the cause is ignored.
int Answer(int device, int) { return IpAnswerCall(device); }

}  // namespace

// Only synchronous lines can dial. A null dial string is placed as an empty address.
Status IPLinkDialWithCPA(LineOwner* control, int line, const char* dialString, short* result, short* reason) {
  const char* address = dialString != nullptr ? dialString : "";
  qrvlx::ScChan& ch = *qrvlx::Chan(line);
  if (ch.AsyncMode != 0)
    return static_cast<Status>(qrvlx::ReportError(control, qrvlx::kErrAsyncMode,
                                                  "DialWithCPA is not supported in Asynchronous mode. Line = %d", line));
  // Writes the CPA result and always a reason of 0, skipping any null out pointer.
  auto set = [&](int r) {
    if (result != nullptr) *result = static_cast<short>(r);
    if (reason != nullptr) *reason = 0;
  };
  const int device = ch.hIPLinkDevice;
  long outcome = 0;
  if (Status st = qrvlx::PrepareTermEvent(control, line)) return st;
  // If the call cannot start, the result is set to 1 (error) before the error is reported.
  if (const int error = IpMakeCall(device, address, &outcome); error != 0) {
    set(kCpaError);
    return static_cast<Status>(qrvlx::ReportError(control, kErrDial, "API error ip_MakeCall(%d, %s, ...) failed with error %d",
                                                  device, address, error));
  }
  if (!qrvlx::WaitForTermEvent(line)) return AppTerminated(control);
  // The outcome is mapped as follows: 256 gives connected (2) and off hook, and 512 gives no
  // answer (5). Anything else, including -1 or an outcome the layer never wrote (still 0), gives
  // error (1). Every outcome except 256 leaves the line on hook. The function returns 0 whatever
  // the outcome; the result carries it.
  int cpa = kCpaError;
  if (outcome == kOutcomeConnected) {
    cpa = kCpaConnected;
    ch.HookState.Store(1);
  } else {
    if (outcome == kOutcomeCleared) cpa = kCpaNoAnswer;
    ch.HookState.Store(0);
  }
  set(cpa);
  // The control's log level wins over the line's own when a control is given.
  const int log_level = control != nullptr ? control->LogLevel() : ch.LogLevel;
  if (log_level == 2)
    LogPrintf("CPA Result=%d '%s' Reason=%d '%s'\n", cpa, CpaResultName(cpa).c_str(), 0, CpaReasonName(0).c_str());
  return 0;
}

// The hangup flags are cleared even when no operation follows. Asking for the current hook state
// does nothing. Going off hook only answers an offered call; without one it returns 0 and places
// nothing. Going on hook drops the call and waits for the callback 128.
Status IPLinkSetHookState(LineOwner* control, int line, int offHook) {
  qrvlx::ScChan& ch = *qrvlx::Chan(line);
  if (ch.AsyncMode != 0)
    return static_cast<Status>(qrvlx::ReportError(control, qrvlx::kErrAsyncMode,
                                                  "OnHook/OffHook is not supported in Asynchronous mode. Line = %d", line));
  ch.HangupErrorPending.Store(0);
  ch.HangupDetected.Store(0);
  const int wanted = offHook != 0 ? 1 : 0;
  if (wanted == ch.HookState.Load()) return 0;
  if (wanted == 1) {
    if (ch.bCallOffered.Load() == 0) return 0;
    return StartAndWait(control, line, 32, Answer, "ip_AnswerCall");
  }
  return StartAndWait(control, line, 128, IpDropCall, "ip_DropCall");
}

// Only an offered call that is not yet answered is rejected; otherwise the function returns 0
// without calling the layer.
Status IPLinkRejectCall(LineOwner* control, int line) {
  if (Status st = qrvlx::CheckLine(control, line)) return st;
  const qrvlx::ScChan& ch = *qrvlx::Chan(line);
  if (ch.bCallOffered.Load() == 0 || ch.HookState.Load() == 1) return 0;
  return StartAndWait(control, line, 64, IpRejectCall, "ip_RejectCall");
}

// The call is released without arming or waiting for any callback; only the layer's immediate
// error is reported.
Status IPLinkRestart(LineOwner* control, int line) {
  if (Status st = qrvlx::CheckLine(control, line)) return st;
  const int device = qrvlx::Chan(line)->hIPLinkDevice;
  if (IpReleaseCall(device, 0) != 0)
    return static_cast<Status>(
        qrvlx::ReportError(control, kErrRestart, "Dialogic API error ip_ReleaseCall(%d, 0) on line %d.", device, line));
  return 0;
}

}  // namespace dialogic

// Answering, dropping and placing ISDN calls: each starts a call-control request and
// waits for the event that completes it.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "channels/line_owner.h"
#include "channels/scchan.h"
#include "channels/term_event.h"
#include "common/log.h"
#include "common/named_mutex.h"
#include "dialogic/cpa.h"
#include "dialogic/dx_error.h"
#include "dialogic/dx_runtime.h"
#include "dialogic/isdn.h"
#include "dialogic/make_call_timer.h"

namespace dialogic {

using qrvlx::LineOwner;
using qrvlx::Status;

namespace {

// Error codes for a failed call-control request and a failed call placement, plus the shortest
// no-answer time-out in milliseconds.
constexpr unsigned kErrCallControl = 20010;
constexpr unsigned kErrMakeCall = 20039;
constexpr int kMinimumTimeoutMs = 500;

Status ReportCallFailure(LineOwner* control, const char* function, CRN call, long error, const char* text) {
  return static_cast<Status>(qrvlx::ReportError(control, kErrCallControl,
                                                "Dialogic API error %s(0x%x) failed with error %ld '%s'%s", function,
                                                static_cast<unsigned>(call), error, text, DxHint(error)));
}

// The error number and text come from the line device's last runtime error, not from the call
// reference.
Status ReportRuntimeFailure(LineOwner* control, const char* function, CRN call, int device) {
  return ReportCallFailure(control, function, call, ATDV_LASTERR(device), ATDV_ERRMSGP(device));
}

Status ReportTerminated(LineOwner* control) {
  return static_cast<Status>(qrvlx::ReportError(control, qrvlx::kTermAppTerminated,
                                                "The Application was terminated while an action was in progress."));
}

// The termination of a call-control request: an error termination reports the
// request's failure with the line device's error text.
Status Evaluate(LineOwner* control, int line, const char* function, CRN call) {
  int error = 0;
  if (!qrvlx::IsErrorTermination(line, &error)) return 0;
  return ReportCallFailure(control, function, call, error, ATDV_ERRMSGP(qrvlx::LoadDevice(qrvlx::Chan(line)->ISDNDevice)));
}

// An atomic view of the plain MakeCallPending field, so the flag is stored atomically.
std::atomic_ref<std::int32_t> MakeCallPending(qrvlx::ScChan& ch) { return std::atomic_ref<std::int32_t>(ch.MakeCallPending); }

struct CpaOutcome {
  int result = 0;
  int reason = 0;
};

// How a placed call ended, as call-progress result and reason.
CpaOutcome MapMakeCall(bool timed_out, int term_event, int term_data) {
  if (timed_out || term_event == CCEV_TASKFAIL) return {CPA_ERROR, CPA_INCOMPLETE};
  if (term_event == CCEV_CONNECTED) return {CPA_ANSWER, CPA_CADENCEBREAK};
  if (term_event == CCEV_DISCONNECTED) {
    switch (term_data & 0xFF) {
      case CC_CAUSE_USER_BUSY: return {CPA_BUSY, CPA_TONEORCADENCE};
      case CC_CAUSE_NO_USER_RESPONDING: return {CPA_NOANSWER, CPA_TONEORCADENCE};
      default: return {};
    }
  }
  return {};
}

}  // namespace

// With no offered call this returns 0. The offered reference moves to hCall before answering, so
// it stays moved even when the answer fails. A failed start resets the armed termination, so no
// stale termination remains.
Status IsdnAnswer(LineOwner* control, int line) {
  qrvlx::ScChan& ch = *qrvlx::Chan(line);
  const CRN offered = qrvlx::LoadDevice(ch.hCallOffered);
  if (offered == 0) return 0;
  qrvlx::StoreDevice(ch.hCall, static_cast<std::int32_t>(offered));
  qrvlx::StoreDevice(ch.hCallOffered, 0);
  qrvlx::PrepareTermEvent(control, line);
  if (cc_AnswerCall(offered, 0, EV_ASYNC) == -1) {
    qrvlx::ResetTermEvent(line);
    return ReportRuntimeFailure(control, "cc_AnswerCall", offered, qrvlx::LoadDevice(ch.ISDNDevice));
  }
  DebugOutputf("cc_AnswerCall( 0x%x, 0, EV_ASYNC) OK\n", static_cast<unsigned>(offered));
  if (ch.LogLevel > 1) LogPrintf("cc_AnswerCall() returns. Wait begins.\n");
  if (!qrvlx::WaitForTermEvent(line)) return ReportTerminated(control);
  if (ch.LogLevel > 1) LogPrintf("cc_AnswerCall() returns. Wait complete.\n");
  const Status st = Evaluate(control, line, "cc_AnswerCall", offered);
  if (ch.LogLevel > 1) LogPrintf("cc_AnswerCall() returns. GetEventError() complete.\n");
  return st;
}

// The hangup flags are cleared first; without a call the function returns 0.
Status IsdnDrop(LineOwner* control, int line) {
  qrvlx::ScChan& ch = *qrvlx::Chan(line);
  ch.HangupErrorPending.Store(0);
  ch.HangupDetected.Store(0);
  const CRN call = qrvlx::LoadDevice(ch.hCall);
  if (call == 0) return 0;
  qrvlx::PrepareTermEvent(control, line);
  if (cc_DropCall(call, CC_CAUSE_NORMAL_CLEARING, EV_ASYNC) == -1) {
    qrvlx::ResetTermEvent(line);
    // The far end cleared the call meanwhile and the handler released it: dropped.
    if (qrvlx::LoadDevice(ch.hCall) == 0) return 0;
    return ReportRuntimeFailure(control, "cc_DropCall", call, qrvlx::LoadDevice(ch.ISDNDevice));
  }
  DebugOutputf("cc_DropCall(0x%x, NORMAL, EV_ASYNC) OK\n", static_cast<unsigned>(call));
  if (!qrvlx::WaitForTermEvent(line)) return ReportTerminated(control);
  return Evaluate(control, line, "cc_DropCall", call);
}

Status IsdnDialWithCPA(LineOwner* control, int line, const char* number, short* result, short* reason) {
  qrvlx::ScChan& ch = *qrvlx::Chan(line);
  const int log_level = control != nullptr ? control->LogLevel() : ch.LogLevel;
  ch.MakeCallThread = nullptr;
  qrvlx::PrepareTermEvent(control, line);
  char mutex_name[32];
  std::snprintf(mutex_name, sizeof mutex_name, "ISDNMakeCallLine%d", line);
  // The per-line named mutex is awaited and held until the function returns, so two placements on
  // the same line cannot overlap.
  const NamedMutex placing(mutex_name, NamedMutex::kWait);  // released when the call ends

  // The pending flag is set before the request and cleared on every later exit: on a start
  // failure, or right after the wait.
  MakeCallPending(ch).store(1);
  const int device = qrvlx::LoadDevice(ch.ISDNDevice);
  CRN crn = 0;
  if (cc_MakeCall(device, &crn, number, reinterpret_cast<MAKECALL_BLK*>(ch.MakeCallBlock), -1, EV_ASYNC) == -1) {
    MakeCallPending(ch).store(0);
    qrvlx::ResetTermEvent(line);
    const int cause = cc_CauseValue(device);
    char* text = nullptr;
    const bool have_text = cc_ResultMsg(device, cause, &text) == 0 && text != nullptr;
    return static_cast<Status>(qrvlx::ReportError(control, kErrMakeCall,
                                                  "Dialogic API error cc_MakeCall(%d, ..., %s, ...)  %d '%s'", device,
                                                  number, cause, have_text ? text : "<null>"));
  }
  qrvlx::StoreDevice(ch.hCall, static_cast<std::int32_t>(crn));

  // The no-answer time-out, in 10 ms units; 0: wait for the network alone.
  const int noanswer = ch.CpaParms.ca_noanswer;
  // The time-out is noanswer × 10 ms, at least 500 ms. For example, ca_noanswer 300 gives 3000 ms,
  // and 20 gives 200 ms, raised to 500 ms.
  const int timeout_ms = std::max(noanswer * 10, kMinimumTimeoutMs);
  std::optional<MakeCallTimer> timer;
  if (noanswer != 0) {
    if (log_level != 0) LogPrintf("Starting Timeout Thread for cc_MakeCall, time = %dms\n", timeout_ms);
    timer.emplace(line, std::chrono::milliseconds(timeout_ms));
    ch.MakeCallThread = &*timer;
  }
  const bool ended = qrvlx::WaitForTermEvent(line);
  MakeCallPending(ch).store(0);
  const int term_event = ch.TermEvent.Load();
  const int term_data = ch.TermEventData.Load();
  bool timed_out = false;
  if (timer) {
    // Cancel answering false means the timer had already fired, which is taken as a time-out.
    timed_out = !timer->Cancel();
    if (!timed_out && log_level != 0)
      LogPrintf("Termination of  Timeout Thread(0x%x) %s for cc_MakeCall time = %dms\n",
                static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(ch.MakeCallThread)), "OK", timeout_ms);
    timer.reset();
    ch.MakeCallThread = nullptr;
  }
  if (term_event != CCEV_CONNECTED && !timed_out) {
    // The handler released a call that failed; it may have run before the reference
    // was stored above.
    std::int32_t placed = static_cast<std::int32_t>(crn);
    // The compare-exchange clears hCall only while it still holds this call's reference, so a
    // value the handler stored meanwhile is kept.
    std::atomic_ref<std::int32_t>(ch.hCall).compare_exchange_strong(placed, 0);
  }
  // The flag, the timer and the reference are settled before this check, so none outlives an
  // interrupted wait.
  if (!ended) return ReportTerminated(control);
  if (timed_out) {
    // On a time-out the placed call is dropped before the result is mapped. A failed drop returns
    // its error instead of a CPA result.
    if (Status st = IsdnDrop(control, line)) return st;
  }
  const CpaOutcome outcome = MapMakeCall(timed_out, term_event, term_data);
  if (result != nullptr) *result = static_cast<short>(outcome.result);
  if (reason != nullptr) *reason = static_cast<short>(outcome.reason);
  if (log_level == 2)
    LogPrintf("CPA Result=%s Reason=%s\n", CpaResultName(outcome.result).c_str(), CpaReasonName(outcome.reason).c_str());
  return 0;
}

}  // namespace dialogic

// Hook state, answering and the ring count: SetHookState, AcceptCall and
// SetRingsBeforeAnswer.
#include "channels/scchan.h"
#include "common/log.h"
#include "tapi/names.h"
#include "tapi/operations.h"
#include "tapi/state.h"
#include "tapi/trace.h"
#include "tapi/waits.h"

namespace qrvlx::tapi {

namespace {

// The call states the off-hook path waits for after it places or answers a call. Each is a
// separate TAPI bit, so adding them gives the same mask as OR-ing them.
constexpr std::uint32_t kCallProgressStates =
    LINECALLSTATE_CONNECTED + LINECALLSTATE_DISCONNECTED + LINECALLSTATE_BUSY + LINECALLSTATE_RINGBACK;

// Zeroes both hangup flags on the TAPI record after a hook change or an accepted call. It does
// nothing when there is no record.
void ClearHangupState() {
  if (ScChan* r = TapiRecord()) {
    r->HangupErrorPending.Store(0);
    r->HangupDetected.Store(0);
  }
}

// Drops any conference calls first, whatever else holds. With no current call it then succeeds at
// once. While a request is pending (PendingRequest is not -1) it reports "Channel busy" and leaves
// the call up. Otherwise a positive DropCall result becomes the status, and zero or a negative
// result becomes 0.
Status SetOnHook(LineOwner* control) {
  TapiState& t = Tapi();
  DropConferenceCalls();
  if (t.CurrhCall == 0) return 0;
  if (t.PendingRequest != -1) return static_cast<Status>(ReportError(control, kErrTapi, "Channel busy"));
  const long r = DropCall(t.CurrhCall);
  return static_cast<Status>(r > 0 ? r : 0);
}

}  // namespace

// Goes off hook. If a current call already exists, it returns 0 without calling TAPI. With no
// offered call (hCall 0) it places a call through DxTapiMakeCall with no number and waits for a
// progress state only if that call started. Otherwise it answers the offered call.
Status SetOffHook(LineOwner* control) {
  TapiState& t = Tapi();
  DebugOutputf("SetOffHook  CurrhCall = 0x%lx\n", static_cast<unsigned long>(t.CurrhCall));
  if (t.CurrhCall != 0) return 0;
  if (t.hCall == 0) {
    t.SeenStates = 0;
    const long st = DxTapiMakeCall(control, nullptr);
    if (st == 0) (void)WaitForCallState(kCallProgressStates);
    return static_cast<Status>(st);
  }
  // The offered call is moved into CurrhCall and hCall is zeroed before lineAnswer runs, so hCall
  // is already empty even if the answer fails.
  t.CurrhCall = t.hCall;
  t.hCall = 0;
  t.SeenStates = 0;
  const std::int32_t r = lineAnswer(t.CurrhCall, nullptr, 0);
  TapiTrace(control, r, "SetOffHook:lineAnswer(0x%lx,NULL,0)", static_cast<unsigned long>(t.CurrhCall));
  // A negative lineAnswer result is an immediate error. A non-negative one is the request id whose
  // reply WaitForReply waits for.
  if (r < 0)
    return static_cast<Status>(ReportError(control, kErrTapi, "lineAnswer(0x%lx) Error = 0x%lx : '%s'",
                                           static_cast<unsigned long>(t.CurrhCall), ResultBits(r),
                                           TapiErrorName(r).c_str()));
  // The reply's status is what the caller gets. The wait for a progress state that follows only
  // delays the return, and its result is dropped.
  const Status st = WaitForReply(r);
  (void)WaitForCallState(kCallProgressStates);
  // DTMF monitoring starts only if the device reported digit monitor modes when the line was
  // opened, and only if the call still exists after both waits.
  if (t.MonitorDigits && t.CurrhCall != 0) {
    const std::int32_t m = lineMonitorDigits(t.CurrhCall, LINEDIGITMODE_DTMF);
    TapiTrace(control, m, "lineMonitorDigits(0x%lx,LINEDIGITMODE_DTMF)", static_cast<unsigned long>(t.CurrhCall));
  }
  return st;
}

Status SetHookState(LineOwner* control, int line, int offHook) {
  if (Status st = Begin(control, line, "DxTapiSetHookState")) return st;
  // An Abort asked for the operation that was running: once that has ended on it, it
  // must not end this one's waits at once (methods clear it as they begin; the hook is
  // set through a property, which does not).
  Tapi().Abort = false;
  // Any nonzero offHook means off hook. Both branches clear the hangup flags afterwards, whatever
  // status they return.
  const Status st = offHook != 0 ? SetOffHook(control) : SetOnHook(control);
  ClearHangupState();
  return st;
}

// Unlike SetHookState, this checks the line without logging a name and leaves the Abort flag as it
// is.
Status AcceptCall(LineOwner* control, int line) {
  if (Status st = CheckOpenLine(control, line)) return st;
  const Status st = SetOffHook(control);
  ClearHangupState();
  return st;
}

Status SetRingsBeforeAnswer(LineOwner* control, int line, int rings) {
  if (line == 0) return 0;
  if (Status st = Begin(control, line, "DxTapiRingsBeforeAnswer")) return st;
  TapiState& t = Tapi();
  DebugOutputf("RingsBeforeAnswer=%d\n", rings);
  // The count is set on address 0 of the open line. The result is only traced: the function
  // returns 0 and updates the record's RingsBeforeAnswer even when lineSetNumRings fails.
  const std::int32_t r = lineSetNumRings(t.hLine, 0, static_cast<std::uint32_t>(rings));
  TapiTrace(control, r, "RingsBeforenAnswer:lineSetNumRings(0x%lx, 0, %d)", static_cast<unsigned long>(t.hLine), rings);
  if (ScChan* record = TapiRecord()) record->RingsBeforeAnswer = rings;
  return 0;
}

}  // namespace qrvlx::tapi

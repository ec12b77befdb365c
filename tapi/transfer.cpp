// Transfer: a consultation call to the number, completed into a transfer when it is
// answered; the first call is taken back on every other outcome.
#include "tapi/names.h"
#include "tapi/operations.h"
#include "tapi/state.h"
#include "tapi/trace.h"
#include "tapi/waits.h"

namespace qrvlx::tapi {

namespace {

// Widens a handle for the %lx traces.
unsigned long U(std::uint32_t v) { return static_cast<unsigned long>(v); }

// The first call becomes current again.
void TakeBack() {
  // Callers drop the consultation call first, because this overwrites CurrhCall with the held
  // call.
  TapiState& t = Tapi();
  t.CurrhCall = t.HeldCall;
  t.HeldCall = 0;
}

Status Failed(LineOwner* control, const char* step, std::int32_t r) {
  return static_cast<Status>(ReportError(control, kErrTransfer, "%s failed with Error = 0x%lx : '%s'\n", step,
                                         ResultBits(r), TapiErrorName(r).c_str()));
}

}  // namespace

// The steps are setup, dial-tone wait, dial, call progress, then completion. result reports the
// progress outcome, or 1 when dialling or completing fails.
Status Transfer(LineOwner* control, int line, const char* number, short* result) {
  if (Status st = Begin(control, line, "DxTapiTransfer")) return st;
  if (Status st = NeedsCall(control)) return st;
  TapiState& t = Tapi();
  // A null number is dialled as an empty string.
  const char* dialled = number != nullptr ? number : "";
  // Cleared so the dial-tone wait counts only states reported from here on.
  t.SeenStates = 0;
  // The current call is parked in HeldCall; lineSetupTransfer writes the consultation call's
  // handle into CurrhCall.
  t.HeldCall = t.CurrhCall;
  t.CurrhCall = 0;

  std::int32_t r = lineSetupTransfer(t.HeldCall, &t.CurrhCall, nullptr);
  TapiTrace(control, r, "TapiTransfer:lineSetupTransfer(0x%lx, 0x%lx...)", U(t.HeldCall), U(t.CurrhCall));
  // On an immediate failure there is no consultation call to drop, so CurrhCall is just cleared.
  if (r < 0) {
    t.CurrhCall = 0;
    TakeBack();
    return Failed(control, "Setup transfer", r);
  }
  Status st = WaitForReply(r);
  // A failed setup reply, or no dial tone within the reply limit, abandons the transfer.
  if (st != 0 || WaitForCallState(LINECALLSTATE_DIALTONE) != 0) {
    // The consultation call, if TAPI made one, is not kept.
    (void)DropCall(t.CurrhCall);
    TakeBack();
    if (st != 0) return st;
    return static_cast<Status>(ReportError(control, kErrTransfer, "Transfer timed out waiting for a dail tone."));
  }

  // Cleared again so that CallProgressWait judges only the states after the dial.
  t.SeenStates = 0;
  r = lineDial(t.CurrhCall, dialled, 0);
  TapiTrace(control, r, "TapiTransfer:lineDial(0x%lx, %s...)", U(t.CurrhCall), dialled);
  if (r < 0) {
    (void)DropCall(t.CurrhCall);
    TakeBack();
    return static_cast<Status>(ReportError(control, kErrTransfer,
                                           "Transfer failed while dialing '%s' with Error = 0x%lx : '%s'\n", dialled,
                                           ResultBits(r), TapiErrorName(r).c_str()));
  }
  st = WaitForReply(r);
  if (st != 0) {
    if (result != nullptr) *result = 1;
    st = static_cast<Status>(ReportError(control, kErrTransfer, "Error attempting to dial %s'", dialled));
  } else if (CallProgressWait(result)) {
    r = lineCompleteTransfer(t.HeldCall, t.CurrhCall, nullptr, LINETRANSFERMODE_TRANSFER);
    TapiTrace(control, r, "TapiTransfer:lineCompleteTransfer(0x%lx, 0x%lx...)", U(t.HeldCall), U(t.CurrhCall));
    st = r < 0 ? Failed(control, "Complete transfer", r) : WaitForReply(r);
    // After completion neither handle belongs to the line, so both are cleared without dropping.
    if (st == 0) {
      t.CurrhCall = 0;
      t.HeldCall = 0;
      return 0;
    }
    if (result != nullptr) *result = 1;
  }
  (void)DropCall(t.CurrhCall);
  // Every unanswered or failed path after the dial ends here: the consultation call is dropped and
  // the first call becomes current again.
  TakeBack();
  return st;
}

}  // namespace qrvlx::tapi

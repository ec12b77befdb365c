// Assign and UnAssign: taking the process's one TAPI line and giving it back.
#include "channels/async_slot.h"
#include "channels/line_checks.h"
#include "channels/scchan.h"
#include "tapi/lifecycle.h"
#include "tapi/operations.h"
#include "tapi/state.h"
#include "tapi/waits.h"

namespace qrvlx::tapi {

// TapiLineOf gives the TAPI line for the record. A result of 0 means there is none, and that
// succeeds without opening anything, though Exiting has already been cleared.
Status Assign(LineOwner* control, int lineRecord) {
  const int line = TapiLineOf(lineRecord);
  TapiState& t = Tapi();
  t.Exiting = false;
  if (line == 0) return 0;
  if (NrScChannels == 0)
    return static_cast<Status>(ReportError(
        control, kErrNoDeviceId,
        "TAPI reports there are no installed or properly configured TAPI devices in this system.  Please check the "
        "Telephony and Modem Control Panels and ensure that your modem is properly configured."));
  if (line > NrScChannels)
    return static_cast<Status>(ReportError(
        control, kErrNoDeviceId,
        "Quorvel attempted to assign PhoneLine %d. But TAPI reports there are only %d lines installed.  Please check "
        "the line you are attempting to assign or check Telephony and Modem Control Panels and ensure that your modem "
        "is properly configured.",
        line, NrScChannels));
  auto mutex = std::make_unique<NamedMutex>(TapiMutexName(line).c_str(), NamedMutex::kTry, false, true);
  // If this line's named mutex is not owned, the line is refused before any device is opened.
  if (!mutex->IsOwned())
    return static_cast<Status>(
        ReportError(control, kErrAnotherHasLine, "Another Quorvel already has PhoneLine %d assigned.", line));
  if (!TapiOpenLine(line - 1)) {
    // The mutex is given back on an open failure, so a later Assign can try again.
    mutex->Release();
    return static_cast<Status>(ReportError(control, kErrTapi,
                                           "Cannot open PhoneLine %d (TAPI device %d) If this is a computer with "
                                           "Dialogic hardware,are the Dialogic drivers started?",
                                           line, line - 1));
  }
  // State is written only after the open succeeded, and the mutex is moved in last; held there, it
  // marks the line taken until UnAssign releases it.
  t.Owner = control;
  t.AssignedLine = line;
  t.Device = line - 1;
  t.DigitResult.clear();
  if (ScChan* record = TapiRecord()) {
    record->hCtl = control;
    // A null control leaves the record's window at 0.
    record->hWnd = control != nullptr ? control->Window() : 0;
  }
  CreateAsyncSlotInRecord(TapiRecordIndex(), line);
  t.LineMutex = std::move(mutex);
  return 0;
}

// The line argument is ignored. A call in progress refuses the change and leaves everything
// assigned. Otherwise the line and its async slot are closed, the mutex is released, and the
// record and Owner are cleared only if they belong to this control.
Status UnAssign(LineOwner* control, int /*line*/) {
  TapiState& t = Tapi();
  if (t.CurrhCall != 0)
    return static_cast<Status>(ReportError(control, kErrTapi, "Cannot change PhoneLine when call is in progress"));
  t.Exiting = true;
  TapiCloseLine();
  CloseAsyncSlotInRecord(TapiRecordIndex());
  if (t.LineMutex) {
    t.LineMutex->Release();
    t.LineMutex.reset();
  }
  ScChan* record = TapiRecord();
  if (record != nullptr && record->hCtl == control) {
    record->hCtl = nullptr;
    record->hWnd = 0;
  }
  if (t.Owner == control) t.Owner = nullptr;
  return 0;
}

}  // namespace qrvlx::tapi

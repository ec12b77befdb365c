// AcceptCall, RejectCall and Restart: operations of ISDN lines that other lines
// refuse with 20063.
#include <cstring>

#include "channels/line_checks.h"
#include "channels/line_owner.h"
#include "channels/scchan.h"
#include "common/log.h"
#include "config/device_map.h"
#include "dialogic/devices.h"
#include "dialogic/dx_error.h"
#include "dialogic/dx_runtime.h"
#include "dialogic/isdn.h"

namespace dialogic {

using qrvlx::LineOwner;
using qrvlx::Status;

namespace {

// Gives ISDN lines their accept, reject and restart operations. Each one first runs the usual line
// check (the vox check for AcceptCall). It then requires a line whose telephony type and
// configured interface are both ISDN, and reports 20063 otherwise. Accept works on the offered
// reference that the event handler stored. Reject hands over to IsdnDrop. Restart clears both
// stored references and arms a new wait for calls. Runtime failures are reported as 20130 or
// 20125, with the last error, its text and a hint.
constexpr unsigned kErrNotIsdn = 20063;
constexpr unsigned kErrAccept = 20130;
constexpr unsigned kErrRestart = 20125;

// A missing channel counts as not ISDN.
bool IsIsdnLine(int line) {
  const qrvlx::ScChan* ch = qrvlx::Chan(line);
  return ch != nullptr && ch->TelephonyType == qrvlx::kTelephonyIsdn &&
         DeviceNamesOfLine(line).InterfaceType == config::DEV_ISDN;
}

// 20063 with the method, the line's interface type and bus. AcceptCall's text has
// one blank before "can", the others two.
Status ReportNotIsdn(LineOwner* control, int line, const char* method) {
  // Without a device-map entry, Net and Bus are reported as 0.
  const config::DeviceEntry* entry =
      config::FindDeviceEntry(config::TheDeviceMap(), line, config::DEV_INTERFACES);
  const int type = entry != nullptr ? entry->Type : 0;
  const int bus = entry != nullptr ? entry->Bus : 0;
  const char* gap = std::strcmp(method, "AcceptCall") == 0 ? " " : "  ";
  return static_cast<Status>(qrvlx::ReportError(
      control, kErrNotIsdn,
      "PhoneLine %d is not an ISDN device. The %s() method%scan only be used with ISDN devices. Please check the "
      "[Devices] section in your QRVLX.INI file.  Net=%d Bus=%d",
      line, method, gap, type, bus));
}

const char* ResultText(LINEDEV device, int cause) {
  char* text = nullptr;
  // Returns <Null> when the runtime gives no message.
  return cc_ResultMsg(device, cause, &text) == 0 && text != nullptr ? text : "<Null>";
}

}  // namespace

Status AcceptCall(LineOwner* control, int line) {
  if (Status st = qrvlx::CheckVox(control, line)) return st;
  if (!IsIsdnLine(line))
    return ReportNotIsdn(control, line, "AcceptCall");
  const qrvlx::ScChan& ch = *qrvlx::Chan(line);
  const CRN offered = qrvlx::LoadDevice(ch.hCallOffered);
  // With no offered call, the method returns 0 and does nothing.
  if (offered == 0) return 0;
  // The accept is started asynchronously, so only its start is checked here. The last error and
  // its text are read from the line's DTI device.
  if (cc_AcceptCall(offered, 0, EV_ASYNC) == -1) {
    const long err = ATDV_LASTERR(ch.DTIDevice);
    return static_cast<Status>(qrvlx::ReportError(
        control, kErrAccept, "Dialogic API error cc_AcceptCall(%d) on line %d failed with error %ld '%s'%s",
        static_cast<int>(offered), line, err, ATDV_ERRMSGP(ch.DTIDevice), DxHint(err)));
  }
  return 0;
}

Status RejectCall(LineOwner* control, int line) {
  if (Status st = qrvlx::CheckLine(control, line)) return st;
  if (!IsIsdnLine(line))
    return ReportNotIsdn(control, line, "RejectCall");
  // Rejecting an ISDN call is dropping it.
  return IsdnDrop(control, line);
}

Status Restart(LineOwner* control, int line) {
  if (Status st = qrvlx::CheckLine(control, line)) return st;
  if (!IsIsdnLine(line))
    return ReportNotIsdn(control, line, "Restart");
  qrvlx::ScChan& ch = *qrvlx::Chan(line);
  const int device = qrvlx::LoadDevice(ch.ISDNDevice);
  // The restart is synchronous. On failure both stored references keep their values.
  if (cc_Restart(device, EV_SYNC) == -1) {
    const long err = ATDV_LASTERR(ch.DTIDevice);
    return static_cast<Status>(qrvlx::ReportError(
        control, kErrRestart, "Dialogic API error cc_Restart(%d) on line %d failed with error %ld '%s'%s",
        ch.DTIDevice, line, err, ATDV_ERRMSGP(ch.DTIDevice), DxHint(err)));
  }
  // The restart ended every call of the line device.
  qrvlx::StoreDevice(ch.hCall, 0);
  qrvlx::StoreDevice(ch.hCallOffered, 0);
  CRN crn = 0;
  // A new asynchronous wait for incoming calls is armed. Its failure is only logged, and Restart
  // still returns 0.
  if (cc_WaitCall(device, &crn, nullptr, 0, EV_ASYNC) == -1) {
    const int cause = cc_CauseValue(device);
    LogPrintf("cc_WaitCall()  cc_CauseValue()=0x%lx\n", static_cast<unsigned long>(cause));
    LogPrintf("cc_WaitCall()  cc_ResultMsg( )='%s'\n", ResultText(device, cause));
    DebugOutputf("cc_WaitCall(%d, ...) failed with %d, %s\n", device, cause, ResultText(device, cause));
  }
  return 0;
}

}  // namespace dialogic

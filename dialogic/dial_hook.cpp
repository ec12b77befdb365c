// Dial, DialWithCPA, SetHookState and GetHookState of the "Win32" table.
#include "dialogic/dial_hook.h"

#include "channels/line_checks.h"
#include "channels/line_owner.h"
#include "channels/scchan.h"
#include "channels/term_event.h"
#include "common/log.h"
#include "common/readprof.h"
#include "config/device_map.h"
#include "dialogic/completion.h"
#include "dialogic/cpa.h"
#include "dialogic/dx_error.h"
#include "dialogic/dx_runtime.h"
#include "dialogic/isdn.h"
#include "dialogic/sc_route.h"

namespace dialogic {

using qrvlx::LineOwner;
using qrvlx::Status;

namespace {

// Error numbers passed to ReportError by the dial and hook functions.
constexpr unsigned kErrDial = 20037;
constexpr unsigned kErrCpa = 20039;
constexpr unsigned kErrHook = 20010;

// With cpa set, the report adds ATDX_CPERROR of the device as the reason.
Status ReportDialFailure(LineOwner* control, unsigned code, int device, const char* dialString, bool cpa) {
  const long err = ATDV_LASTERR(device);
  if (cpa)
    return static_cast<Status>(qrvlx::ReportError(control, code, "Dialogic API error dx_dial(%d,%s)=%ld '%s' reason =%ld%s",
                                                  device, dialString, err, ATDV_ERRMSGP(device), ATDX_CPERROR(device),
                                                  DxHint(err)));
  return static_cast<Status>(qrvlx::ReportError(control, code, "Dialogic API error dx_dial(%d,%s)=%ld '%s'%s", device,
                                                dialString, err, ATDV_ERRMSGP(device), DxHint(err)));
}

Status ReportHookFailure(LineOwner* control, int device) {
  const long err = ATDV_LASTERR(device);
  return static_cast<Status>(qrvlx::ReportError(control, kErrHook, "Dialogic API error dx_sethook(%d)=%ld '%s'%s", device,
                                                err, ATDV_ERRMSGP(device), DxHint(err)));
}

}  // namespace

// Tests one bit per nibble, the lowest bit of each. For example, 0x1101 gives A, B and D, while
// 0x2000 sets nothing.
unsigned short NibbleToRuntimeBits(long nibbles) {
  unsigned short bits = 0;
  if (nibbles & 0x1000) bits |= DTB_ABIT;
  if (nibbles & 0x0100) bits |= DTB_BBIT;
  if (nibbles & 0x0010) bits |= DTB_CBIT;
  if (nibbles & 0x0001) bits |= DTB_DBIT;
  return bits;
}

// Folds signalling bits into the nibble form that OffHookBits uses. For example, tssgbit 0x21 sets
// A from 0x01 and B from 0x20, giving 0x1100.
long SignallingToNibbles(long tssgbit) {
  long n = 0;
  if (tssgbit & 0x11) n |= 0x1000;
  if (tssgbit & 0x22) n |= 0x0100;
  if (tssgbit & 0x44) n |= 0x0010;
  if (tssgbit & 0x88) n |= 0x0001;
  return n;
}

Status Dial(LineOwner* control, int line, const char* dialString) {
  const char* number = dialString != nullptr ? dialString : "";
  // On ISDN, Dial only sends digits on a call already in progress. A pending incoming call, or no
  // call at all, is refused, and a new call has to be placed with DialWithCPA.
  if (qrvlx::ScChan* rec = qrvlx::Chan(line); rec != nullptr && rec->TelephonyType == qrvlx::kTelephonyIsdn) {
    if (rec->hCallOffered != 0)
      return static_cast<Status>(qrvlx::ReportError(
          control, kErrDial, "Dial(%s) on line %d failed because an incoming call is pending.", number, line));
    if (rec->hCall == 0)
      return static_cast<Status>(qrvlx::ReportError(
          control, kErrDial,
          "Dial(%s) on line %d failed because no call is in progress. Use DialWithCPA(%s) to make a call.", number,
          line, number));
  }
  qrvlx::CheckedDevice vox;
  if (Status st = qrvlx::CheckVox(control, line, &vox)) return st;
  // The termination event is prepared before the asynchronous dx_dial starts, so WaitForTermEvent
  // below has something to wait on.
  qrvlx::PrepareTermEvent(control, line);
  if (dx_dial(vox.handle, number, nullptr, EV_ASYNC) == -1) return ReportDialFailure(control, kErrDial, vox.handle, number, false);
  if (!qrvlx::WaitForTermEvent(line))
    return static_cast<Status>(qrvlx::ReportError(control, qrvlx::kTermAppTerminated,
                                                  "The Application was terminated while an action was in progress."));
  int error = 0;
  // The termination is checked for an error only in synchronous mode. In asynchronous mode the
  // call returns 0 after the wait.
  if (qrvlx::Chan(line)->AsyncMode == 0 && qrvlx::IsErrorTermination(line, &error))
    return ReportDialFailure(control, kErrDial, vox.handle, number, false);
  return 0;
}

Status DialWithCPA(LineOwner* control, int line, const char* dialString, short* result, short* reason) {
  const char* number = dialString != nullptr ? dialString : "";
  qrvlx::ScChan* rec = qrvlx::Chan(line);
  // Refused in asynchronous mode because the call-progress result is read right after the wait.
  if (rec != nullptr && rec->AsyncMode != 0)
    return static_cast<Status>(qrvlx::ReportError(control, qrvlx::kErrAsyncMode,
                                                  "DialWithCPA is not supported in Asynchronous mode. Line = %d", line));
  if (rec != nullptr && rec->TelephonyType == qrvlx::kTelephonyIsdn) {
    if (rec->hCallOffered != 0)
      return static_cast<Status>(qrvlx::ReportError(
          control, kErrCpa, "DialWithCPA(%s) on line %d failed because an incoming call is pending.", number, line));
    // On ISDN with no call yet, IsdnDialWithCPA places the call. When a call already exists, the
    // digits are dialled on the voice channel with call progress, like any other line.
    if (qrvlx::LoadDevice(rec->hCall) == 0) return IsdnDialWithCPA(control, line, number, result, reason);
  }
  qrvlx::CheckedDevice vox;
  if (Status st = qrvlx::CheckVox(control, line, &vox)) return st;
  qrvlx::ScChan& ch = *qrvlx::Chan(line);
  auto set = [&](int r, int why) {
    if (result != nullptr) *result = static_cast<short>(r);
    if (reason != nullptr) *reason = static_cast<short>(why);
  };
  qrvlx::PrepareTermEvent(control, line);
  bool failed = dx_dial(vox.handle, number, &ch.CpaParms, static_cast<unsigned short>(EV_ASYNC | DX_CALLP)) == -1;
  if (!failed) {
    if (!qrvlx::WaitForTermEvent(line))
      return static_cast<Status>(qrvlx::ReportError(control, qrvlx::kTermAppTerminated,
                                                    "The Application was terminated while an action was in progress."));
    int error = 0;
    failed = qrvlx::IsErrorTermination(line, &error);
  }
  if (failed) {
    set(CPA_ERROR, CPA_INCOMPLETE);
    return ReportDialFailure(control, kErrCpa, vox.handle, number, true);
  }
  const CpaMapping m = MapCallProgress(ATDX_CPTERM(vox.handle), ATDX_CONNTYPE(vox.handle));
  // result and reason are written only when the mapping supplies them; otherwise the caller's
  // values are left as they were.
  if (m.has_result && result != nullptr) *result = static_cast<short>(m.result);
  if (m.has_reason && reason != nullptr) *reason = static_cast<short>(m.reason);
  // The log level comes from the control when one is given, otherwise from the channel record.
  const int log_level = control != nullptr ? control->LogLevel() : ch.LogLevel;
  if (log_level == 2 && m.error == 0)
    LogPrintf("CPA Result=%s Reason=%s\n", CpaResultName(m.result).c_str(), CpaReasonName(m.reason).c_str());
  // A mapping that carries an error is reported with its own error number and text.
  if (m.error != 0) return static_cast<Status>(qrvlx::ReportError(control, static_cast<unsigned>(m.error), "%s", m.text.c_str()));
  return 0;
}

Status SetHookState(LineOwner* control, int line, int offHook) {
  qrvlx::CheckedDevice dev;
  if (Status st = qrvlx::CheckLine(control, line, &dev)) return st;
  qrvlx::ScChan& ch = *qrvlx::Chan(line);
  if (ch.AsyncMode != 0)
    return static_cast<Status>(qrvlx::ReportError(control, qrvlx::kErrAsyncMode,
                                                  "OnHook/OffHook is not supported in Asynchronous mode. Line = %d", line));
  // The hangup flags are cleared before the hook change.
  ch.HangupErrorPending.Store(0);
  ch.HangupDetected.Store(0);
  // Hanging up puts the line back on its own voice channel, whatever it was connected to.
  if (offHook == 0 && g_Control.AutoRoute != 0) {
    if (Status st = DefaultRoute(control, line)) return st;
  }
  // HookState is stored before the device call, so it keeps the requested state even when that
  // call fails.
  ch.HookState.Store(offHook != 0 ? 1 : 0);
  // deviceType is tested as bit flags in this order: DTI, then ISDN, then the analog hook.
  if (dev.deviceType & config::DEV_DTI) {
    const int device = ch.DTIDevice;
    // On DTI, the hook state is set by inserting the signalling bits: OffHookBits or OnHookBits,
    // converted to runtime bits.
    if (dt_setsigmod(device, DTM_SIGINS) == -1 ||
        dt_settssig(device, NibbleToRuntimeBits(offHook != 0 ? ch.OffHookBits : ch.OnHookBits), DTA_SETMSK) == -1)
      return ReportHookFailure(control, device);
  } else if (dev.deviceType & config::DEV_ISDN) {
    if (Status st = offHook != 0 ? IsdnAnswer(control, line) : IsdnDrop(control, line)) return st;
  } else {
    qrvlx::PrepareTermEvent(control, line);
    if (dx_sethook(dev.handle, offHook != 0 ? DX_OFFHOOK : DX_ONHOOK, EV_ASYNC) == -1)
      return ReportHookFailure(control, dev.handle);
    if (!qrvlx::WaitForTermEvent(line))
      return static_cast<Status>(qrvlx::ReportError(control, qrvlx::kTermAppTerminated,
                                                    "The Application was terminated while an action was in progress."));
    int error = 0;
    if (qrvlx::IsErrorTermination(line, &error)) return ReportHookFailure(control, dev.handle);
  }
  // Pending digits are cleared after any successful hook change.
  if (ch.VoiceDevice != 0) dx_clrdigbuf(ch.VoiceDevice);
  return 0;
}

Status GetHookState(LineOwner* control, int line, int* offHook) {
  qrvlx::CheckedDevice dev;
  if (Status st = qrvlx::CheckLine(control, line, &dev)) return st;
  const qrvlx::ScChan& ch = *qrvlx::Chan(line);
  int state = 0;
  if (dev.deviceType & config::DEV_DTI) {
    // The line counts as off hook only when every bit of OffHookBits is present. For example, with
    // OffHookBits 0x1000, signalling 0x11 gives nibbles 0x1000, which is off hook.
    const long nibbles = SignallingToNibbles(ATDT_TSSGBIT(ch.DTIDevice));
    state = (nibbles & ch.OffHookBits) == ch.OffHookBits ? 1 : 0;
  } else if (dev.deviceType & config::DEV_IPLINK) {
    // For IPLink, the stored HookState that SetHookState and UnAssignDevices keep is returned.
    state = ch.HookState.Load();
  } else if (dev.deviceType & config::DEV_ISDN) {
    // For ISDN, the line is off hook when a call exists and no incoming call is pending.
    state = ch.hCall != 0 && ch.hCallOffered == 0 ? 1 : 0;
  } else {
    state = ATDX_HOOKST(dev.handle) == DX_OFFHOOK ? 1 : 0;
  }
  if (offHook != nullptr) *offHook = state;
  return 0;
}

}  // namespace dialogic

// The T1/E1 signalling-bit operations and the wink.
#include "dialogic/signal_bits.h"

#include <string>

#include "channels/line_checks.h"
#include "channels/line_owner.h"
#include "channels/scchan.h"
#include "channels/term_event.h"
#include "config/device_map.h"
#include "dialogic/dial_hook.h"
#include "dialogic/dx_error.h"
#include "dialogic/dx_runtime.h"

namespace dialogic {

using qrvlx::LineOwner;
using qrvlx::Status;

namespace {

// The runtime's text of a device's last error ("" when there is none to read).
std::string ErrorMessage(int device) {
  const char* text = ATDV_ERRMSGP(device);
  return text != nullptr ? text : "";
}

// The line's record when its interface is a T1/E1 time slot; otherwise the line check's
// error, or 20127 "<operation>:... does not support bit operations".
Status CheckBitsLine(LineOwner* control, int line, const char* operation, qrvlx::ScChan** out) {
  qrvlx::CheckedDevice dev;
  if (Status st = qrvlx::CheckLine(control, line, &dev)) return st;
  if (dev.deviceType != config::DEV_DTI)
    return static_cast<Status>(qrvlx::ReportError(
        control, kErrBits, "%s:The board installed / configured on line %d does not support bit operations", operation,
        line));
  *out = qrvlx::Chan(line);
  return 0;
}

// dt_settssig with one of its actions; a failure names the operation after a blank.
Status SendBits(LineOwner* control, int line, const char* operation, long mask, int action) {
  qrvlx::ScChan* ch = nullptr;
  if (Status st = CheckBitsLine(control, line, operation, &ch)) return st;
  const unsigned short bits = NibbleToRuntimeBits(mask);
  if (dt_settssig(ch->DTIDevice, bits, action) == -1) {
    const long err = ATDV_LASTERR(ch->DTIDevice);
    const std::string text = ErrorMessage(ch->DTIDevice);
    return static_cast<Status>(qrvlx::ReportError(
        control, kErrBits,
        " %s:The board installed / configured on line %d failed to set the bits 0x%lx (0x%lx) with error %ld '%s'%s.",
        operation, line, static_cast<unsigned long>(mask), static_cast<unsigned long>(bits), err, text.c_str(),
        DxHint(err)));
  }
  return 0;
}

// The runtime's signalling word; its low half holds the transmitted bits, its high
// half the received ones.
long ReadBits(LineOwner* control, int line, const char* operation, bool received) {
  qrvlx::ScChan* ch = nullptr;
  if (CheckBitsLine(control, line, operation, &ch) != 0) return 0;
  const long word = ATDT_TSSGBIT(ch->DTIDevice);
  if (word == -1) {
    // A failed read is no bit pattern: all four bits would read as on.
    const long err = ATDV_LASTERR(ch->DTIDevice);
    const std::string text = ErrorMessage(ch->DTIDevice);
    qrvlx::ReportError(control, kErrBits,
                       " %s:The board installed / configured on line %d failed to read the bits with error %ld '%s'%s.",
                       operation, line, err, text.c_str(), DxHint(err));
    return 0;
  }
  return SignallingToNibbles(received ? word & 0xF0 : word & 0x0F);
}

Status ReportWinkFailure(LineOwner* control, const char* format_call, int device) {
  const long err = ATDV_LASTERR(device);
  const std::string text = ErrorMessage(device);
  return static_cast<Status>(
      qrvlx::ReportError(control, kErrWink, "Dialogic API error %s=%ld '%s'%s", format_call, err, text.c_str(), DxHint(err)));
}

// Stores a pair of bit patterns (on, off) of a checked T1/E1 line, which its signalling
// event handler reads.
Status StorePatterns(LineOwner* control, int line, const char* method, qrvlx::SharedField<std::int32_t> qrvlx::ScChan::*on,
                     qrvlx::SharedField<std::int32_t> qrvlx::ScChan::*off, long maskOn, long maskOff) {
  qrvlx::ScChan* ch = nullptr;
  if (Status st = CheckBitsLine(control, line, method, &ch)) return st;
  (ch->*on).Store(static_cast<std::int32_t>(maskOn));
  (ch->*off).Store(static_cast<std::int32_t>(maskOff));
  return 0;
}

}  // namespace

Status SetBitTransitionEvents(LineOwner* control, int line, long maskOn, long maskOff) {
  return StorePatterns(control, line, "SetBitTransitionEvents", &qrvlx::ScChan::BitTransitionOn, &qrvlx::ScChan::BitTransitionOff, maskOn, maskOff);
}

Status EnableBits(LineOwner* control, int line, long mask) { return SendBits(control, line, "EnableBits", mask, DTA_ADDMSK); }
Status DisableBits(LineOwner* control, int line, long mask) { return SendBits(control, line, "DisableBits", mask, DTA_SUBMSK); }
Status SetBits(LineOwner* control, int line, long mask) { return SendBits(control, line, "SetBits", mask, DTA_SETMSK); }

long GetTBits(LineOwner* control, int line) { return ReadBits(control, line, "GetTBits", false); }
long GetRBits(LineOwner* control, int line) { return ReadBits(control, line, "GetRBits", true); }

Status SetHangupBits(LineOwner* control, int line, long maskOn, long maskOff) {
  return StorePatterns(control, line, "SetHangUpBits", &qrvlx::ScChan::HangupBitsOn, &qrvlx::ScChan::HangupBitsOff, maskOn, maskOff);
}

Status SetRingBits(LineOwner* control, int line, long maskOn, long maskOff) {
  return StorePatterns(control, line, "SetRingBits", &qrvlx::ScChan::RingBitsOn, &qrvlx::ScChan::RingBitsOff, maskOn, maskOff);
}

Status SetOnHookBits(LineOwner* control, int line, long mask) {
  qrvlx::ScChan* ch = nullptr;
  if (Status st = CheckBitsLine(control, line, "SetOnHookBits", &ch)) return st;
  ch->OnHookBits = static_cast<std::int32_t>(mask);
  return 0;
}

Status SetOffHookBits(LineOwner* control, int line, long mask) {
  qrvlx::ScChan* ch = nullptr;
  if (Status st = CheckBitsLine(control, line, "SetOffHookBits", &ch)) return st;
  ch->OffHookBits = static_cast<std::int32_t>(mask);
  return 0;
}

Status Wink(LineOwner* control, int line) {
  qrvlx::CheckedDevice dev;
  if (Status st = qrvlx::CheckLine(control, line, &dev)) return st;
  qrvlx::ScChan& ch = *qrvlx::Chan(line);
  if (dev.deviceType == config::DEV_DTI || dev.deviceType == config::DEV_ISDN) {
    const int slot = ch.DTIDevice;
    if (dt_setsigmod(slot, DTM_SIGINS) == -1)
      return ReportWinkFailure(control, ("dt_setsidmod(" + std::to_string(slot) + ", DTM_SIGINS)").c_str(), slot);
    if (dt_xmitwink(slot, 4) == -1)
      return ReportWinkFailure(control, ("dt_xmitwink(" + std::to_string(slot) + ", 4)").c_str(), slot);
    return 0;
  }
  // The analog device's handler hears only call status, hook and error events, so the
  // wink runs on the line's voice channel, whose handler hears its completion.
  qrvlx::CheckedDevice vox;
  if (Status st = qrvlx::CheckVox(control, line, &vox)) return st;
  const std::string call = "dx_wink(" + std::to_string(vox.handle) + ")";
  qrvlx::PrepareTermEvent(control, line);
  if (dx_wink(vox.handle, EV_ASYNC) == -1) return ReportWinkFailure(control, call.c_str(), vox.handle);
  if (!qrvlx::WaitForTermEvent(line))
    return static_cast<Status>(qrvlx::ReportError(control, qrvlx::kTermAppTerminated,
                                                  "The Application was terminated while an action was in progress."));
  int error = 0;
  if (ch.AsyncMode == 0 && qrvlx::IsErrorTermination(line, &error)) return ReportWinkFailure(control, call.c_str(), vox.handle);
  return 0;
}

}  // namespace dialogic

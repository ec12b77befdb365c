// The line and system methods: questions about lines, the triggered hang-up, the
// restart of the line's device, phone-line information and the log.
#include "channels/dxapi.h"
#include "channels/line_checks.h"
#include "channels/line_event.h"
#include "channels/scchan.h"
#include "common/log.h"
#include "linectl/instance.h"
#include "linectl/voice_actions.h"
#include "linectl/ctrl_members.h"
#include "linectl/method_call.h"

namespace qrvlx {

using platform::Variant;
using platform::VT_BSTR;
using platform::VT_I2;
using platform::VT_I4;
using platform::VT_VARIANT;

// Does nothing unless a wave device is held. The sound-card owner is cleared only when it is this
// control, so another control's ownership is left alone.
void CtrlMembers::ReleaseReservedWaveDevice(CQrvlxCtrl& c) {
  if (!c.waveDevice_.Held()) return;
  c.waveDevice_.Release();
  if (SoundCardOwner() == &c) SetSoundCardOwner(nullptr);
}

void CtrlMembers::AddLineAndSystem(CQrvlxCtrl& c) {
  Method(c, dispid::kIsLineAssigned, "IsLineAssigned", {VT_I2}, [&c](std::span<Variant> a) {
    const int line = *a[0].ToShort();
    int assigned = 0;
    if (line != 0 && line != c.phoneLine_ && !DialetteConnected()) {
      // Errors of the check are recorded and surface at the next method.
      if (IsTapiPhoneLine(line)) {
        (void)TapiIsLineAssigned(&c, PhoneLineToTapi(line), &assigned);
      } else {
        (void)DxIsLineAssigned(&c, line, &assigned);
      }
    }
    // assigned stays 0 when the check is skipped or fails, so the method answers false in both
    // cases.
    return Variant(assigned != 0);
  });
  Method(c, dispid::kGetHandle, "GetHandle", {VT_I4}, [&c](std::span<Variant> a) {
    // Bracketed by BeginMethod and EndMethod but without log lines. The integer argument goes to
    // the back end unchanged, and the handle comes back as a Long.
    c.BeginMethod();
    const long handle = c.Api().GetHandle(&c, c.Line(), *a[0].ToLong());
    c.EndMethod();
    return Long(handle);
  });
  Method(c, dispid::kTriggerHangUp, "TriggerHangUp", {}, [&c](std::span<Variant>) {
    // Only a positive line posts anything. The hang-up error is recorded first, then a hang-up
    // event is posted to that line with zero for its four remaining values.
    if (c.Line() > 0) {
      c.RecordError(kErrCallerHungUp, kCallerHungUpText);
      PostEvent(c.Line(), kEventHangup, 0, 0, 0, 0);
    }
    return Variant();
  });
  Method(c, dispid::kRestart, "Restart", {}, [&c](std::span<Variant>) {
    MethodCall call(c, "Restart");
    call.Begin();
    call.Done(c.Api().Restart(&c, c.Line()), MethodCall::Returns::kNone);
    return Variant();
  });
  Method(c, dispid::kGetPhonelineInfo, "GetPhonelineInfo", {VT_I2, VT_VARIANT}, [&c](std::span<Variant> a) {
    const int type = *a[0].ToShort();
    // An omitted or unconvertible line falls back on phoneLine_. For example, request type 10 with
    // no line gives the number of voice channels on the control's own line.
    const int line = static_cast<int>(Num(a[1], c.phoneLine_));
    if (c.log_ != 0) LogPrintf("@M Method:GetPhonelineInfo(Request=%d Phoneline=%d)\n", type, line);
    c.BeginMethod();
    const long result = PhonelineInfo(type, line);
    if (c.log_ != 0) LogPrintf("@M Method:GetPhonelineInfo(Request=%d Phoneline=%d) returns %ld\n", type, line, result);
    c.EndMethod();
    return Long(result);
  });
  Method(c, dispid::kReserveWaveDevice, "ReserveWaveDevice", {VT_I2}, [&c](std::span<Variant> a) {
    const int id = *a[0].ToShort();
    if (c.log_ != 0) LogPrintf("@M Method:ReserveWaveDevice(%d)\n", id);
    c.BeginMethod();
    // Any earlier reservation is given back first, so a control holds at most one wave device, and
    // a Take that fails leaves it holding none.
    ReleaseReservedWaveDevice(c);
    // Computed only for the error texts below, which quote the reservation's name.
    const std::string name = WaveReservation::MutexName(id);
    switch (c.waveDevice_.Take(id)) {
      // Only a successful Take makes this control the sound-card owner.
      case WaveReservation::Outcome::kTaken: SetSoundCardOwner(&c); break;
      case WaveReservation::Outcome::kHeldElsewhere:
        ReportError(&c, kErrAnotherHasLine, "Another Quorvel already has WaveID %d (%s) assigned.", id, name.c_str());
        break;
      case WaveReservation::Outcome::kNotCreated:
        ReportError(&c, kErrAnotherHasLine, "WaveID %d (%s) cound not be assigned.", id, name.c_str());
        break;
    }
    if (c.log_ != 0) LogPuts("@M Method:ReserveWaveDevice() Returns\n");
    c.EndMethod();
    return Variant();
  });
  Method(c, dispid::kReleaseWaveDevice, "ReleaseWaveDevice", {}, [&c](std::span<Variant>) {
    MethodCall call(c, "ReleaseWaveDevice");
    call.Begin();
    ReleaseReservedWaveDevice(c);
    call.Done(voice::ReleaseWaveDeviceAction(&c), MethodCall::Returns::kInt);
    return Variant();
  });
  Method(c, dispid::kLogWrite, "LogWrite", {VT_BSTR}, [](std::span<Variant> a) {
    // Writes whether or not log_ is set, with no BeginMethod or EndMethod. An omitted text logs
    // only the tag.
    LogPrintf("@L %s\n", Str(a[0]).c_str());
    return Variant();
  });
  Method(c, dispid::kSaveLogFile, "SaveLogFile", {VT_BSTR, VT_VARIANT}, [&c](std::span<Variant> a) {
    const std::string file = Str(a[0]);
    // Any non-zero number allows overwriting; an omitted second argument counts as 0.
    const bool overwrite = Num(a[1], 0) != 0;
    if (c.log_ != 0) {
      LogPrintf("@M     PhoneLine    :%d\n", c.phoneLine_);
      LogPrintf("@M     FileName     :%s\n", file.c_str());
      LogPrintf("@M     OkToOverWrite:%d\n", overwrite ? 1 : 0);
    }
    c.BeginMethod();
    // A copy that cannot be made leaves the log as it is; the method has no error of
    // its own for it.
    (void)LogSaveAs(file.c_str(), overwrite);
    if (c.log_ != 0) LogPuts("@M Method:SaveLogFile() Returns\n");
    c.EndMethod();
    return Variant();
  });
}

}  // namespace qrvlx

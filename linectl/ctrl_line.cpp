// CQrvlxCtrl's line: PhoneLine assignment, hook state, the Log level, hang-up
// deferral and the questions about lines (Type, GetPhonelineInfo).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "channels/line_checks.h"
#include "channels/scchan.h"
#include "common/log.h"
#include "common/named_mutex.h"
#include "common/readprof.h"
#include "config/device_map.h"
#include "linectl/instance.h"
#include "linectl/qrvlx_ctrl.h"
#include "linectl/voice_actions.h"
#include "common/binding/dialapi.h"

namespace qrvlx {

namespace {

// A signalling setting "off,on": two hexadecimal masks, a two-character part padded
// with "00" ("11" reads as 0x1100).
long HexPart(const std::string& part) {
  // Spaces are trimmed before padding, so " 11 " becomes "1100" and parses as 0x1100; text with no
  // hexadecimal digits, including an empty string, parses as 0 through strtol.
  std::string text = part;
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (text.size() == 2) text += "00";
  return std::strtol(text.c_str(), nullptr, 16);
}
// "off,on"; a value without a comma is both masks ("11": 0x1100 and 0x1100).
void TwoMasks(const char* setting, long* off, long* on) {
  // A null setting is read as empty, which makes both masks 0.
  const std::string text = setting != nullptr ? setting : "";
  // Example "11,00": off is "11", padded to 0x1100; on is "00", padded to "0000", giving 0.
  const auto comma = text.find(',');
  *off = HexPart(text.substr(0, comma));
  *on = comma == std::string::npos ? *off : HexPart(text.substr(comma + 1));
}

}  // namespace

void CQrvlxCtrl::AssignPhoneLine(int value) {
  if (log_ != 0) LogPrintf("@P Assign PhoneLine=%d (was %d, runtime %d)\n", value, phoneLine_, runtimeLine_);
  // Before start only the number is recorded and runtimeLine_ cleared; no back end is touched.
  if (!started_) {
    phoneLine_ = static_cast<std::int16_t>(value);
    runtimeLine_ = 0;
    SetModifiedFlag();
    return;
  }
  // Also 0 on a control without a line: there is nothing to release, and a machine
  // without devices must not report that it has none.
  if (value == runtimeLine_) {
    LogPrintf("@P Assign PhoneLine=%d (was %d, runtime %d) already assigned!\n", value, phoneLine_, runtimeLine_);
    return;
  }
  // With no channels and no Dialette there is nothing to assign, so error 30001 is reported and
  // raised.
  if (NrScChannels == 0 && !DialetteConnected()) {
    ReportError(this, 30001,
                "Quorvel could not connect to any Dialogic Drivers,\nany TAPI devices, or to Dialette. Make sure some "
                "device is\ninstalled and running (or Dialette is running) before\nrunning this application.");
    RaiseIfPending();
    return;
  }
  NamedMutex create(kCreateMutexName, NamedMutex::kWait, true);  // released at scope end
  LogSetLine(static_cast<unsigned>(value));
  // The previous line is released first: its optional UnAssign runs and its telephony type is
  // reset before any new assignment.
  if (phoneLine_ != 0) {
    if (ScChan* c = Chan(phoneLine_)) {
      if (c->DxApi.UnAssign != nullptr) c->DxApi.UnAssign(this, phoneLine_);
    }
    SetTelephonyType(kTelephonyUndefined, this, phoneLine_);
  }
  if (value == 0) {
    phoneLine_ = 0;
    runtimeLine_ = 0;
    SetTelephonyType(kTelephonyUndefined, this, 0);
  } else if (value == PHONELINE_WAV) {
    LogSetLine(PHONELINE_WAV);
    phoneLine_ = 0;
    runtimeLine_ = 0;
    if (log_ != 0) LogPuts("@P PhoneLine=PHONELINE_WAV\n");
    if (SoundCardOwner() != nullptr && SoundCardOwner() != this) {
      ReportError(this, 20082, "WAV device assigned to another instance");
      RaiseIfPending();
    }
    SetSoundCardOwner(this);
    SetDxApi(kWaveApiName, 0);
    EndMethod();
  } else {
    // Assigning a real line gives up the WAV device if this control owned it.
    if (SoundCardOwner() == this) {
      (void)voice::ReleaseWaveDeviceAction(this);  // ends a stream left running; nothing to report
      SetSoundCardOwner(nullptr);
      LogPuts("WAV device unassigned\n");
    }
    int line = value;
    // With Dialette the requested number is used directly on the wave back end; otherwise
    // ChooseBackEnd decides the channel number that is assigned.
    if (DialetteConnected()) {
      phoneLine_ = static_cast<std::int16_t>(value);
      SetDxApi(kWaveApiName, value);
    } else {
      line = ChooseBackEnd(this, value);
    }
    ScChan* c = Chan(line);
    if (c == nullptr) {
      ReportError(this, kErrInvalidLine, "Invalid PhoneLine=%d", value);
      phoneLine_ = 0;
      EndMethod();
      SetModifiedFlag();
      return;
    }
    const Status status = c->DxApi.Assign(this, line);
    std::optional<platform::DispatchException> signaling;
    // A failed Assign leaves both line numbers at 0 and undoes any partial assignment through the
    // optional UnAssign.
    if (status != 0) {
      phoneLine_ = 0;
      runtimeLine_ = 0;
      if (c->DxApi.UnAssign != nullptr) c->DxApi.UnAssign(this, line);
    } else {
      // The channel takes over the control's log level.
      c->LogLevel = log_;
      phoneLine_ = static_cast<std::int16_t>(line);
      runtimeLine_ = line;
      // Only Win32 lines that the device map lists as DTI get the signalling defaults.
      if (c->TelephonyType == kTelephonyWin32 &&
          config::FindDeviceEntry(config::TheDeviceMap(), line, config::DEV_DTI) != nullptr) {
        signaling = ApplySignalingDefaults();
      }
    }
    if (phoneLine_ > 1) LogSetLine(static_cast<unsigned>(phoneLine_));
    EndMethod();
    SetModifiedFlag();
    // A signalling error is thrown only after EndMethod and SetModifiedFlag, so the line stays
    // assigned when it is raised.
    if (signaling) ThrowError(signaling->scode, signaling->description, signaling->help_context);
    return;
  }
  SetModifiedFlag();
}

// Missing settings fall back to defaults. Example: the RingBits default "0000,1100" gives ringOff
// 0 and ringOn 0x1100, and SetRingBits receives them in the order on, off.
std::optional<platform::DispatchException> CQrvlxCtrl::ApplySignalingDefaults() {
  const long offHook = HexPart(g_Signaling.OffHookBits != nullptr ? g_Signaling.OffHookBits : "1100");
  const long onHook = HexPart(g_Signaling.OnHookBits != nullptr ? g_Signaling.OnHookBits : "0000");
  long ringOff = 0, ringOn = 0, hangOff = 0, hangOn = 0;
  TwoMasks(g_Signaling.RingBits != nullptr ? g_Signaling.RingBits : "0000,1100", &ringOff, &ringOn);
  TwoMasks(g_Signaling.HangupBits != nullptr ? g_Signaling.HangupBits : "1100,0000", &hangOff, &hangOn);
  // Through the methods themselves, so the masks are checked and logged as an
  // application's calls would be; the first error is raised once the line is set up.
  std::optional<platform::DispatchException> failure;
  auto call = [&](const char* method, std::vector<platform::Variant> masks) {
    auto r = Call(method, std::move(masks));
    // Only the first failure is kept; the later calls still run and log.
    if (!r && !failure) failure = r.error();
  };
  auto mask = [](long value) { return platform::Variant(static_cast<std::int32_t>(value)); };
  call("SetOffHookBits", {mask(offHook)});
  LogPrintf("@P OffHookBits=0x%lx\n", offHook);
  call("SetOnHookBits", {mask(onHook)});
  LogPrintf("@P  OnHookBits=0x%lx\n", onHook);
  call("SetRingBits", {mask(ringOn), mask(ringOff)});
  LogPrintf("@P    RingBits=0x%lx, 0x%lx\n\n", ringOn, ringOff);
  call("SetHangupBits", {mask(hangOn), mask(hangOff)});
  LogPrintf("@P  HangupBits=0x%lx, 0x%lx\n\n", hangOn, hangOff);
  return failure;
}

void CQrvlxCtrl::WriteLineOpen(bool value) {
  const int line = Line();
  if (log_ != 0) LogPrintf("@M [Line %d] %s\n", line, value ? "OffHook" : "OnHook");
  // The hang-up check runs before the hook state changes; ErrorNumber is cleared, and the back
  // end's status is only logged, never returned.
  CheckHangup();
  lineOpen_ = value;
  errorNumber_ = 0;
  const Status status = Api().SetHookState(this, line, value ? 1 : 0);
  if (log_ != 0) LogPrintf("@M [Line %d] %s returns %d\n", line, value ? "OffHook" : "OnHook", status);
  EndMethod();
}

void CQrvlxCtrl::WriteLog(int value) {
  // A nonzero LogForce forces level 2 whatever value is written.
  log_ = static_cast<std::int16_t>(g_Control.LogForce != 0 ? 2 : value);
  ScChan* c = Chan(Line());
  // Trace flags are left alone on TAPI lines; level 0 clears them, 1 enables results and events,
  // and any other value enables all.
  if (c == nullptr || c->TelephonyType != kTelephonyTapi) {
    DialAPISetTraceFlags(log_ == 0 ? 0 : log_ == 1 ? kDialTraceResults | kDialTraceEvents : kDialTraceAll);
  }
  if (log_ != 0) {
    // Writing 0 leaves the channel's own level unchanged, since it is copied only when nonzero.
    if (c != nullptr) c->LogLevel = log_;
    LogPrintf("@P Log[%d]=%d\n", Line(), log_);
  }
}

void CQrvlxCtrl::WriteHangupDefer(bool value) {
  // Turning deferral off while a hang-up error is pending fires CallerHangUp before the new value
  // is stored.
  if (hangupDefer_ && !value && HasBackEnd() && Api().IsHangupErrorPending(this, Line()) != 0) {
    if (Logging(1)) LogPuts("@P Firing CallerHangUp Event\n");
    FireCallerHangUp();
  }
  hangupDefer_ = value;
  if (Logging(1)) LogPrintf("@P HangupDefer=%s\n", value ? "True" : "False");
  CheckHangup();
  EndMethod();
}

// Maps PhonelineInfo type 12 codes: 1 (analog, LSI, DTI) to 0, 3 (TAPI) to 1, 2 (ISDN) to 2 and 5
// (IP) to 3; Dialette's 4 and unknown 255 give -1. TAPI lines are first converted to the
// application's numbering.
short CQrvlxCtrl::ReadType() {
  if (runtimeLine_ == 0) return -1;
  const ScChan* c = Chan(Line());
  const int application = c != nullptr && c->TelephonyType == kTelephonyTapi ? TapiToPhoneLine(Line()) : Line();
  switch (PhonelineInfo(12, application)) {
    case 1: return 0;
    case 3: return 1;
    case 2: return 2;
    case 5: return 3;
    default: return -1;
  }
}

// type selects the question; line is used only by type 12, and unknown types answer 0.
long PhonelineInfo(int type, int line) {
  const config::DeviceMap& map = config::TheDeviceMap();
  const config::LineClasses& k = map.Classes;
  switch (type) {
    case 1: return k.AnalogDti.First;
    case 2: return k.AnalogDti.Last;
    case 3: return k.AnalogDti.Count;
    case 4: return k.Isdn.First;
    case 5: return k.Isdn.Last;
    case 6: return k.Isdn.Count;
    // The TAPI range is reported as 0 when there are no TAPI devices.
    case 7: return TapiLines.Devices > 0 ? TapiLines.First : 0;
    case 8: return TapiLines.Devices > 0 ? TapiLines.Last : 0;
    case 9: return TapiLines.Devices;
    case 10: return config::HighestVoiceLine(map);
    case 11: return NrScChannels;
    case 12: {
      // Out-of-range lines answer 0; with Dialette every valid line answers 4 before the device
      // map is consulted.
      if (line < 1 || line >= MaxScChannels) return 0;
      if (DialetteConnected()) return 4;
      if (IsTapiPhoneLine(line)) return 3;
      // Entries are scanned in order and the first in-range entry of a known type decides; an
      // in-range entry of another type does not stop the scan, and no match gives 255.
      for (int i = 0; i < map.Count; ++i) {
        const config::DeviceEntry& e = map.Entries[static_cast<std::size_t>(i)];
        if (line < e.FirstLine || line > e.LastLine) continue;
        if (e.Type == config::DEV_ISDN) return 2;
        if (e.Type == config::DEV_IPLINK) return 5;
        if (e.Type == config::DEV_LSI || e.Type == config::DEV_DTI) return 1;
      }
      return 255;
    }
    case 13: return k.IpLink.First;
    case 14: return k.IpLink.Last;
    case 15: return k.IpLink.Count;
    default: return 0;
  }
}

}  // namespace qrvlx

// CQrvlxCtrl: construction, error recording and raising, the opening and closing
// checks, events, window creation and destruction, the timer tick and messages.
#include <cstdio>

#include "audio/sound_card.h"
#include "channels/async_slot.h"
#include "channels/line_event.h"
#include "channels/scchan.h"
#include "channels/term_event.h"
#include "common/log.h"
#include "common/named_mutex.h"
#include "common/readprof.h"
#include "config/device_map.h"
#include "config/device_scan_record.h"
#include "linectl/dialogs.h"
#include "linectl/instance.h"
#include "linectl/line_mail.h"
#include "linectl/qrvlx_ctrl.h"
#include "platform/ui/prompter.h"
#include "simulator/simulator.h"

namespace qrvlx {

namespace {
// Counts constructions, not live controls, and is never decreased. The check in OnDestroy
// therefore holds only while a single control has ever been built.
int g_constructed = 0;  // instance numbers, never reused

// Log lines written this way carry the "@L" prefix.
void LogWrite(const char* text) { LogPrintf("@L %s\n", text); }
}  // namespace

CQrvlxCtrl::CQrvlxCtrl() {
  // The third control built gets #3 even if the first two are already gone.
  instance_ = ++g_constructed;
  LogPrintf("CQrvlxCtrl::Constructor #%d\n", instance_);
  started_ = false;
  LogWrite("Control Initialized to Design Mode");
  AddProperties();
  AddMethods();
  AddEvents();
  // Defaults are set only after every property, method and event has been added.
  ResetProperties();
}

CQrvlxCtrl::~CQrvlxCtrl() {
  // The sound card must not stay with a control that is gone.
  if (SoundCardOwner() == this) SetSoundCardOwner(nullptr);
  LogPrintf("CQrvlxCtrl::~Destructor #%d\n", instance_);
}

// ---- errors ----

void CQrvlxCtrl::RecordError(unsigned code, const std::string& text) {
  if (errorPending_) return;  // the first error of a call is the one raised
  errorPending_ = true;
  errorCode_ = code;
  errorText_ = text;
  // Also kept as a 16-bit error number. Codes up to 32767, such as 20118, fit unchanged.
  errorNumber_ = static_cast<std::int16_t>(code);
}

// A control whose window is gone (the application removed it while one of its
// methods was still running) records the error but puts nothing on the screen.
void CQrvlxCtrl::ShowErrorPopup(unsigned code, const std::string& text) {
  // Without a window nothing is shown. The error stays recorded.
  if (GetHwnd() == 0) return;
  ShowErrorPopupDialog(code, text);
}

void CQrvlxCtrl::RaiseIfPending() {
  if (!errorPending_) return;
  // The flag is cleared before throwing, so the next call starts with no pending error. The help
  // context is the code less 16000, e.g. 20075 gives 4075.
  errorPending_ = false;
  ThrowError(platform::CtlErrorScode(static_cast<int>(errorCode_)), errorText_, errorCode_ - 16000);
}

void CQrvlxCtrl::CheckHangup() {
  if (!started_) return;
  const int line = Line();
  const ::qrvlx::DxApi& api = Api();
  // Nothing before start-up. A back end without IsHangupErrorPending never reports one. A deferred
  // hang-up, or one with onHangupErr_ unset, stays pending.
  if (api.IsHangupErrorPending == nullptr || api.IsHangupErrorPending(this, line) == 0) return;
  if (hangupDefer_) return;
  if (onHangupErr_) HangupError(this, line);
}

void CQrvlxCtrl::BeginMethod() {
  // Order: the hang-up check first, then the back end's abort flag is cleared, then whatever error
  // is pending, from the hang-up or from before, is raised.
  CheckHangup();
  if (started_ && Api().ClearAbortPending != nullptr) Api().ClearAbortPending(this, Line());
  RaiseIfPending();
}

void CQrvlxCtrl::EndMethod() {
  CheckHangup();
  RaiseIfPending();
}

const ::qrvlx::DxApi& CQrvlxCtrl::Api() const {
  const ScChan* c = Chan(Line());
  // With no channel for the line, the undefined back end's table is used. Callers can still test
  // its entries for null without checking the channel.
  return c != nullptr ? c->DxApi : GetDxApiTable(kUndefinedApiName);
}

bool CQrvlxCtrl::HasBackEnd() const {
  const ScChan* c = Chan(Line());
  // All four must hold: started, a run-time line, a channel, and a telephony type other than
  // undefined.
  return started_ && runtimeLine_ != 0 && c != nullptr && c->TelephonyType != kTelephonyUndefined;
}

// ---- events ----

void CQrvlxCtrl::SetCallerData(const std::string& ani, const std::string& dnis, const std::string& callerName) {
  // The three values change together for any reader that takes the same mutex.
  std::lock_guard lock(callerMutex_);
  ani_ = ani;
  dnis_ = dnis;
  callerName_ = callerName;
}

// The event numbers are the ones AddEvents gives these events.
void CQrvlxCtrl::FireIncomingCall() { FireEvent(1); }
void CQrvlxCtrl::FireCallerHangUp() { FireEvent(2); }
void CQrvlxCtrl::FireAudioOn() { FireEvent(3); }
void CQrvlxCtrl::FireAudioOff() { FireEvent(4); }
void CQrvlxCtrl::FireIncomingWink() { FireEvent(8); }
void CQrvlxCtrl::FireBitTransition(long on, long off) {
  FireEvent(11, {platform::Variant(static_cast<std::int32_t>(on)), platform::Variant(static_cast<std::int32_t>(off))});
}
void CQrvlxCtrl::FireTelephony(long type, long d1, long d2, long timestamp) {
  FireEvent(12, {platform::Variant(static_cast<std::int32_t>(type)), platform::Variant(static_cast<std::int32_t>(d1)),
                 platform::Variant(static_cast<std::int32_t>(d2)),
                 platform::Variant(static_cast<std::int32_t>(timestamp))});
}
// Passed by reference, so a value written by the handler ends up in userData. The form's event
// handler writes such arguments back.
void CQrvlxCtrl::FireUserInputIndication(std::string& userData) { FireEvent(13, {platform::Variant::Ref(&userData)}); }
void CQrvlxCtrl::FireNonStandardCommand(std::string& userCommand) {
  FireEvent(14, {platform::Variant::Ref(&userCommand)});
}

void CQrvlxCtrl::AddEvents() {
  using platform::VT_BOOL;
  using platform::VT_BSTR;
  using platform::VT_BYREF;
  using platform::VT_I2;
  using platform::VT_I4;
  // Types of the arguments an event handler may write back into.
  const platform::VARTYPE str = VT_BSTR | VT_BYREF;
  const platform::VARTYPE flag = VT_BOOL | VT_BYREF;
  AddEvent({1, "IncomingCall", {}});
  AddEvent({2, "CallerHangUp", {}});
  AddEvent({3, "AudioOn", {}});
  AddEvent({4, "AudioOff", {}});
  AddEvent({5, "Reply", {VT_I2, str}});
  AddEvent({6, "Request", {str, str, str, flag}});
  AddEvent({7, "AsyncRequest", {VT_I2, str, str, str}});
  AddEvent({8, "IncomingWink", {}});
  AddEvent({9, "QRvlxRequest", {VT_I2, str, str, str, flag}});
  AddEvent({10, "QRvlxAsyncRequest", {VT_I2, VT_I2, str, str, str}});
  AddEvent({11, "BitTransition", {VT_I4, VT_I4}});
  AddEvent({12, "Telephony", {VT_I4, VT_I4, VT_I4, VT_I4}});
  AddEvent({13, "UserInputIndication", {str}});
  AddEvent({14, "NonStandardCommand", {str}});
}

// ---- window ----

void CQrvlxCtrl::OnCreate() {
  LogPrintf("Quorvl:Quorvel #%d On Non-Client Create.\n", instance_);
  // Serialises entering run mode with every other holder of the same named mutex.
  NamedMutex create(kCreateMutexName, NamedMutex::kWait, true);  // released at scope end
  if (AmbientUserMode()) EnterRunMode();
  LogPrintf("Quorvl:Quorvel #%d On Non-Client Create Ends.\n", instance_);
}

void CQrvlxCtrl::OnAmbientPropertyChange(platform::DISPID dispid) {
  // Acts only when user mode turned on, the control has not started and its window exists.
  if (dispid != platform::DISPID_AMBIENT_USERMODE || !AmbientUserMode() || started_ || GetHwnd() == 0) return;
  NamedMutex create(kCreateMutexName, NamedMutex::kWait, true);  // released at scope end
  EnterRunMode();
}

// Steps of window creation from the start-up on (the caller holds the create mutex).
void CQrvlxCtrl::EnterRunMode() {
  bool startedNow = false;
  if (!started_) {
    // If StartInstance fails, started_ stays false, but the remaining steps below still run.
    startedNow = StartInstance(GetHwnd(), this, kControlTypeLine);
    if (startedNow) {
      started_ = true;
      LogWrite("Control Set to Run Mode");
    }
  }
  // Channel 0's telephony type is reset on every entry, not only the one that started.
  if (ScChan* zero = Chan(0)) zero->TelephonyType = kTelephonyUndefined;
  // The device map is compared only on the entry that started the instance, with channels present
  // and no Dialette connected.
  if (startedNow && NrScChannels != 0 && !DialetteConnected()) CompareDeviceMap();
  OpenVoxPool();
  // Errors of these steps are recorded and raised by the next call, not here.
  try {
    WriteLog(log_);
    if (phoneLine_ != 0 && runtimeLine_ == 0 && started_) {
      const int saved = phoneLine_;
      LogPrintf("CQrvlxCtrl:: Setting PhoneLine=%d from design time property.\n", saved);
      // Cleared first, then assigned. A design-time PhoneLine of 3 becomes phoneLine_ 0 followed
      // by AssignPhoneLine(3).
      phoneLine_ = 0;
      AssignPhoneLine(saved);
      if (Logging(1)) LogPrintf("@P RingsBeforeAnswer=%d\n", ringsBeforeAnswer_);
      if (Api().SetRingsBeforeAnswer != nullptr) Api().SetRingsBeforeAnswer(this, Line(), ringsBeforeAnswer_);
    }
  } catch (const platform::DispatchError&) {
    errorPending_ = false;  // raised already as far as start-up goes; ErrorNumber keeps it
  }
}

void CQrvlxCtrl::CompareDeviceMap() {
  const config::DeviceMap& map = config::TheDeviceMap();
  // Returns unless the scan changed. With popups disabled, the new scan is saved without asking.
  if (!config::DeviceScanChanged(map, TapiLineDeviceCount())) return;
  bool save = true;
  if (ErrorPopupEnabled()) {
    save = platform::ui::MessageBox("The Scanned Device Information Differs From The Last Known Device Information. "
                                    "Would You Like to Save the New Information?",
                                    "Quorvel", platform::ui::MB_YESNO) == platform::ui::IDYES;
  }
  if (save) (void)config::SaveDeviceScan(map, TapiLineDeviceCount());
}

void CQrvlxCtrl::OpenVoxPool() { OpenVoxResourcePool(instance_); }

void CQrvlxCtrl::OnDestroy() {
  if (AmbientUserMode() && started_) {
    try {
      // Releasing the line may raise. The error is dropped so StopInstance still runs.
      AssignPhoneLine(0);
    } catch (const platform::DispatchError&) {
      errorPending_ = false;
    }
    StopInstance(GetHwnd(), this, 0);
    // started_ goes back to false only while a single control has ever been constructed.
    if (g_constructed == 1) {
      started_ = false;
      LogWrite("Control Set to Design Mode");
    }
  }
  LogWrite("End Control Destroy");
}

void CQrvlxCtrl::OnTimer(platform::UINT_PTR id) {
  const ScChan* c = Chan(Line());
  // Does nothing unless Dialette is connected or the line's channel has a telephony type.
  if (!DialetteConnected() && (c == nullptr || c->TelephonyType == kTelephonyUndefined)) return;
  // Polling happens on every tick while Dialette is connected, whatever the timer id.
  if (DialetteConnected() && Api().Poll != nullptr) Api().Poll(this, Line());
  if (id == kTimerId) {
    if (runtimeLine_ != 0 && started_ && Api().ReadAsyncMessage != nullptr) {
      messaging::MailRecord record{};
      // A whole message that arrived is handled by the request protocol between
      // controls; a partial one was logged and dropped by the read.
      if (Api().ReadAsyncMessage(this, Line(), record.data()) == 0) LineMail::ProcessMail(*this, messaging::Decode(record));
    }
  } else {
    LogWrite("Timer Event Rejected");
  }
}

platform::LRESULT CQrvlxCtrl::OnMessage(platform::UINT message, platform::WPARAM wparam, platform::LPARAM lparam) {
  // The control's own command message, with the line-event wparam, carries the event in lparam.
  if (message == QrvlCommandMessage() && wparam == kLineEventWParam) {
    DispatchLineEvent(lparam);
    return 0;
  }
  // A zero message never matches the simulator's command message.
  if (message != 0 && message == simulator::DlmCommandMessage()) {
    return simulator::HandleSimulatorCommand(GetHwnd(), wparam, lparam);
  }
  // The sound card's device notifications drive its buffer queues.
  (void)audio::WaveDeviceMessage(message, wparam, lparam);
  return 0;
}

void CQrvlxCtrl::OnAboutBox() { ShowAboutBox(); }

}  // namespace qrvlx

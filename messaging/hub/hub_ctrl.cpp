// CQhubCtrl: construction, properties, methods and events, window life, errors.
#include "messaging/hub/hub_ctrl.h"

#include "channels/term_event.h"
#include "common/log.h"
#include "linectl/dialogs.h"
#include "linectl/qrvlx_ctrl.h"
#include "messaging/slot_names.h"

namespace qrvlx {

using platform::DesignRead;
using platform::DesignWrite;
using platform::Variant;

CQhubCtrl::CQhubCtrl() {
  AddProperties();
  AddMethods();
  AddEvents();
  ResetState();
}

CQhubCtrl::~CQhubCtrl() = default;

void CQhubCtrl::ResetState() {
  phoneLine_ = action_ = requestId_ = 0;
  request_.clear();
  requestType_.clear();
  reply_.clear();
  logEventEnable_ = currentPresent_ = dtmfPresent_ = flowError_ = hookOpen_ = false;
  ringBackPresent_ = ringPresent_ = soundPresent_ = false;
  dialogicApi_ = dosError_ = eventCode_ = nrChannels_ = nrDigits_ = status_ = 0;
  voxBytes_ = 0;
  errorPending_ = false;
  errorCode_ = 0;
  errorText_.clear();
}

// ---- properties: readable and writable at run time only, but for the two the
// property page edits, which are persisted ----

void CQhubCtrl::AddProperties() {
  AddFieldProperty(1, "PhoneLine", phoneLine_, std::int16_t{0}, DesignRead::kAllowed, DesignWrite::kStore, true);
  platform::PropertyInfo action;
  action.dispid = 2;
  action.name = "Action";
  action.type = platform::VT_I2;
  action.get = [this] { return Variant(action_); };
  action.set = [this](const Variant& v) { PerformAction(*v.ToShort()); };
  action.design_write = DesignWrite::kError387;
  AddProperty(std::move(action));
  const auto runOnly = [this](platform::DISPID id, const char* name, auto& field) {
    using T = std::remove_reference_t<decltype(field)>;
    AddFieldProperty(id, name, field, T{}, DesignRead::kError394, DesignWrite::kError387, false);
  };
  runOnly(3, "Request", request_);
  runOnly(4, "RequestType", requestType_);
  runOnly(5, "Reply", reply_);
  platform::PropertyInfo id;
  id.dispid = 6;
  id.name = "RequestID";
  id.type = platform::VT_I2;
  id.get = [this] { return Variant(requestId_); };
  AddProperty(std::move(id));
  AddFieldProperty(7, "LogEventEnable", logEventEnable_, false, DesignRead::kAllowed, DesignWrite::kStore, true);
  runOnly(8, "CurrentPresent", currentPresent_);
  runOnly(9, "DTMFPresent", dtmfPresent_);
  runOnly(10, "FlowError", flowError_);
  runOnly(11, "HookOpen", hookOpen_);
  runOnly(12, "RingBackPresent", ringBackPresent_);
  runOnly(13, "RingPresent", ringPresent_);
  runOnly(14, "SoundPresent", soundPresent_);
  runOnly(15, "DialogicAPI", dialogicApi_);
  runOnly(16, "DOSError", dosError_);
  runOnly(17, "EventCode", eventCode_);
  runOnly(18, "NrChannels", nrChannels_);
  runOnly(19, "NrDigits", nrDigits_);
  runOnly(20, "Status", status_);
  runOnly(21, "VOXBytes", voxBytes_);
}

// ---- methods ----

void CQhubCtrl::AddMethods() {
  using platform::VT_VARIANT;
  auto str = [](const Variant& v) {
    if (v.IsOmitted()) return std::string();
    auto s = v.ToString();
    return s ? *s : std::string();
  };
  auto num = [](const Variant& v) {
    if (v.IsOmitted()) return 0L;
    auto n = v.ToLong();
    return n ? static_cast<long>(*n) : 0L;
  };
  AddMethod({22, "QRvlxRequest", {VT_VARIANT, VT_VARIANT, VT_VARIANT}, [=, this](std::span<Variant> a) {
               return Variant(QRvlxRequest(static_cast<int>(num(a[0])), str(a[1]), str(a[2])));
             }});
  AddMethod({23, "QRvlxAsyncRequest", {VT_VARIANT, VT_VARIANT, VT_VARIANT}, [=, this](std::span<Variant> a) {
               return Variant(QRvlxAsyncRequest(static_cast<int>(num(a[0])), str(a[1]), str(a[2])));
             }});
  AddMethod({24, "QRvlxBroadcast", {VT_VARIANT, VT_VARIANT}, [=, this](std::span<Variant> a) {
               QRvlxBroadcast(str(a[0]), str(a[1]));
               return Variant();
             }});
}

void CQhubCtrl::AddEvents() {
  using platform::VT_BSTR;
  using platform::VT_BYREF;
  using platform::VT_I2;
  const platform::VARTYPE str = VT_BSTR | VT_BYREF;
  const platform::VARTYPE line = VT_I2 | VT_BYREF;
  AddEvent({kHubEventLogTextOutput, "LogTextOutput", {VT_BSTR}});
  AddEvent({kHubEventRequestReceived, "RequestReceived", {str, str, line, str}});
  AddEvent({kHubEventAsyncRequestReceived, "AsyncRequestReceived", {VT_I2, str, str, line, str}});
  AddEvent({kHubEventReply, "Reply", {VT_I2, str}});
}

// ---- errors ----

void CQhubCtrl::RecordError(unsigned code, const std::string& text) {
  if (errorPending_) return;  // the first error of a call is the one raised
  errorPending_ = true;
  errorCode_ = code;
  errorText_ = text;
}

void CQhubCtrl::ShowErrorPopup(unsigned code, const std::string& text) {
  if (GetHwnd() == 0) return;
  ShowErrorPopupDialog(code, text);
}

void CQhubCtrl::RaiseIfPending() {
  if (!errorPending_) return;
  errorPending_ = false;
  ThrowError(platform::CtlErrorScode(static_cast<int>(errorCode_)), errorText_, errorCode_ - 16000);
}

// ---- window ----

void CQhubCtrl::OnCreate() {
  if (AmbientUserMode()) Start();
}

void CQhubCtrl::OnAmbientPropertyChange(platform::DISPID dispid) {
  if (dispid == platform::DISPID_AMBIENT_USERMODE && AmbientUserMode() && GetHwnd() != 0) Start();
}

// Run mode, once: the hub's slot, the module's start-up with the hub's marker (which
// also starts the 200 ms timer) and a watch that ticks the timer when a message waits.
void CQhubCtrl::Start() {
  if (started_) return;
  auto slot = platform::CreateMailslot(messaging::kHubAsyncSlotName, messaging::kMailMessageSize, 0);
  if (slot) {
    slot_ = std::move(*slot);
  } else {
    LogPrintf("QuorHb:CreateMailslot() failed with %ld\n",
              static_cast<long>(platform::MailslotErrorCode(slot.error())));
  }
  LogPrintf("QuorHb:CreateMailslot(%s)=%d\n", messaging::kHubAsyncSlotName, slot_.is_open() ? 1 : 0);
  (void)CQrvlxCtrl::StartInstance(GetHwnd(), this, kControlTypeHub);
  if (slot_.is_open()) {
    watch_ = platform::DescriptorWatch(slot_.native_handle(), GetHwnd(), platform::WM_TIMER, kTimerId, 0);
  }
  started_ = true;
}

void CQhubCtrl::OnDestroy() {
  if (!started_) return;
  CQrvlxCtrl::StopInstance(GetHwnd(), this, 0);
  watch_.Stop();
  (void)slot_.close();
  started_ = false;
}

void CQhubCtrl::OnAboutBox() { ShowAboutBox(); }

}  // namespace qrvlx

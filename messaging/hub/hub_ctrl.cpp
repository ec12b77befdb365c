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

// The properties, methods and events are registered first. ResetState then sets every field to its
// starting value.
CQhubCtrl::CQhubCtrl() {
  AddProperties();
  AddMethods();
  AddEvents();
  ResetState();
}

CQhubCtrl::~CQhubCtrl() = default;

// Clearing errorPending_ here means a fresh control never raises an error left over from before.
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
  namespace h = hub_dispid;
  // PhoneLine can be read at design time, and a value written at design time is stored with the
  // form.
  AddFieldProperty(h::kPhoneLine, "PhoneLine", phoneLine_, std::int16_t{0}, DesignRead::kAllowed, DesignWrite::kStore,
                   true);
  // At run time, writing Action runs the action at once. Writing it at design time gives error
  // 387. store_value only assigns the code, without any dispatch.
  AddProperty({.dispid = h::kAction,
               .name = "Action",
               .type = platform::VT_I2,
               .get = [this] { return Variant(action_); },
               .set = [this](const Variant& v) { PerformAction(*v.ToShort()); },
               .design_write = DesignWrite::kError387,
               .store_value = [this](const Variant& v) { action_ = *v.ToShort(); }});
  // Each field gets its type's default value: an empty string, false or 0. Reading it at design
  // time gives error 394, and writing it gives error 387.
  const auto runOnly = [this](platform::DISPID id, const char* name, auto& field) {
    using T = std::remove_reference_t<decltype(field)>;
    AddFieldProperty(id, name, field, T{}, DesignRead::kError394, DesignWrite::kError387, false);
  };
  runOnly(h::kRequest, "Request", request_);
  runOnly(h::kRequestType, "RequestType", requestType_);
  runOnly(h::kReply, "Reply", reply_);
  // Read-only for the application; the asynchronous request action fills it.
  AddProperty({.dispid = h::kRequestID,
               .name = "RequestID",
               .type = platform::VT_I2,
               .get = [this] { return Variant(requestId_); },
               .store_value = [this](const Variant& v) { requestId_ = *v.ToShort(); }});
  AddFieldProperty(h::kLogEventEnable, "LogEventEnable", logEventEnable_, false, DesignRead::kAllowed,
                   DesignWrite::kStore, true);
  runOnly(h::kCurrentPresent, "CurrentPresent", currentPresent_);
  runOnly(h::kDTMFPresent, "DTMFPresent", dtmfPresent_);
  runOnly(h::kFlowError, "FlowError", flowError_);
  runOnly(h::kHookOpen, "HookOpen", hookOpen_);
  runOnly(h::kRingBackPresent, "RingBackPresent", ringBackPresent_);
  runOnly(h::kRingPresent, "RingPresent", ringPresent_);
  runOnly(h::kSoundPresent, "SoundPresent", soundPresent_);
  runOnly(h::kDialogicAPI, "DialogicAPI", dialogicApi_);
  runOnly(h::kDOSError, "DOSError", dosError_);
  runOnly(h::kEventCode, "EventCode", eventCode_);
  runOnly(h::kNrChannels, "NrChannels", nrChannels_);
  runOnly(h::kNrDigits, "NrDigits", nrDigits_);
  runOnly(h::kStatus, "Status", status_);
  runOnly(h::kVOXBytes, "VOXBytes", voxBytes_);
}

// ---- methods ----

void CQhubCtrl::AddMethods() {
  using platform::VT_VARIANT;
  // An omitted argument, or one that does not convert to a string, becomes an empty string rather
  // than an error.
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
  // The two converters are copied into each closure together with this, so they outlive
  // AddMethods.
  AddMethod({hub_dispid::kQRvlxRequest, "QRvlxRequest", {VT_VARIANT, VT_VARIANT, VT_VARIANT}, [=, this](std::span<Variant> a) {
               return Variant(QRvlxRequest(static_cast<int>(num(a[0])), str(a[1]), str(a[2])));
             }});
  AddMethod({hub_dispid::kQRvlxAsyncRequest, "QRvlxAsyncRequest", {VT_VARIANT, VT_VARIANT, VT_VARIANT}, [=, this](std::span<Variant> a) {
               return Variant(QRvlxAsyncRequest(static_cast<int>(num(a[0])), str(a[1]), str(a[2])));
             }});
  AddMethod({hub_dispid::kQRvlxBroadcast, "QRvlxBroadcast", {VT_VARIANT, VT_VARIANT}, [=, this](std::span<Variant> a) {
               QRvlxBroadcast(str(a[0]), str(a[1]));
               return Variant();
             }});
}

void CQhubCtrl::AddEvents() {
  using platform::VT_BSTR;
  using platform::VT_BYREF;
  using platform::VT_I2;
  // By-reference types let an event handler write values back to the hub. Every argument of
  // RequestReceived is by reference.
  const platform::VARTYPE str = VT_BSTR | VT_BYREF;
  const platform::VARTYPE line = VT_I2 | VT_BYREF;
  AddEvent({kHubEventLogTextOutput, "LogTextOutput", {VT_BSTR}});
  AddEvent({kHubEventRequestReceived, "RequestReceived", {str, str, line, str}});
  // The request id comes first and is passed by value; the rest are by reference, as in
  // RequestReceived.
  AddEvent({kHubEventAsyncRequestReceived, "AsyncRequestReceived", {VT_I2, str, str, line, str}});
  AddEvent({kHubEventReply, "Reply", {VT_I2, str}});
}

// ---- errors ----

void CQhubCtrl::RecordError(unsigned code, const std::string& text) {
  // Later errors are dropped until RaiseIfPending clears the flag.
  if (errorPending_) return;  // the first error of a call is the one raised
  errorPending_ = true;
  errorCode_ = code;
  errorText_ = text;
}

void CQhubCtrl::ShowErrorPopup(unsigned code, const std::string& text) {
  // A control without a window shows no popup.
  if (GetHwnd() == 0) return;
  ShowErrorPopupDialog(code, text);
}

// The flag is cleared before throwing, so the next call starts with no pending error. The third
// argument is the code minus 16000; for example, 16387 gives 387.
void CQhubCtrl::RaiseIfPending() {
  if (!errorPending_) return;
  errorPending_ = false;
  ThrowError(platform::CtlErrorScode(static_cast<int>(errorCode_)), errorText_, errorCode_ - 16000);
}

// ---- window ----

void CQhubCtrl::OnCreate() {
  // A control created in design mode starts only later, when its ambient user mode turns on while
  // it has a window.
  if (AmbientUserMode()) Start();
}

void CQhubCtrl::OnAmbientPropertyChange(platform::DISPID dispid) {
  if (dispid == platform::DISPID_AMBIENT_USERMODE && AmbientUserMode() && GetHwnd() != 0) Start();
}

// Run mode, once: the hub's slot, the module's start-up with the hub's marker (which
// also starts the 200 ms timer) and a watch that ticks the timer when a message waits.
void CQhubCtrl::Start() {
  // The started_ flag keeps a second call, from either OnCreate or an ambient change, from
  // creating a second slot or starting the instance twice.
  if (started_) return;
  auto slot = platform::CreateMailslot(messaging::kHubAsyncSlotName, messaging::kMailMessageSize, 0);
  // If the slot fails, the failure is logged and start-up continues without a slot, and so without
  // a watch.
  if (slot) {
    slot_ = std::move(*slot);
  } else {
    LogPrintf("QuorHb:CreateMailslot() failed with %ld\n",
              static_cast<long>(slot.error()));
  }
  // The final line logs 1 when the slot is open and 0 when it is not.
  LogPrintf("QuorHb:CreateMailslot(%s)=%d\n", messaging::kHubAsyncSlotName, slot_.is_open() ? 1 : 0);
  (void)CQrvlxCtrl::StartInstance(GetHwnd(), this, kControlTypeHub);
  if (slot_.is_open()) {
    // When a message waits in the slot, the watch posts WM_TIMER with kTimerId to the hub's
    // window.
    watch_ = platform::DescriptorWatch(slot_.native_handle(), GetHwnd(), platform::WM_TIMER, kTimerId, 0);
  }
  started_ = true;
}

// The instance is stopped first. The watch is then stopped before the slot it watches is closed.
// Clearing started_ lets a later Start run again.
void CQhubCtrl::OnDestroy() {
  if (!started_) return;
  CQrvlxCtrl::StopInstance(GetHwnd(), this, 0);
  watch_.Stop();
  (void)slot_.close();
  started_ = false;
}

void CQhubCtrl::OnAboutBox() { ShowAboutBox(); }

}  // namespace qrvlx

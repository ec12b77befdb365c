// The hub's Action property: three actions of the shared dispatcher, their inputs
// and outputs the hub's properties.
#include "channels/line_owner.h"
#include "linectl/action_dispatch.h"
#include "messaging/hub/hub_ctrl.h"

namespace qrvlx {

using action::ArgDescriptor;
using action::ArgType;
using action::Record;

// Each handler reads and writes records indexed in the order of its entry's descriptor arrays, and
// returns a Status.
struct HubActions {
  // This cast is valid only because PerformAction dispatches with the hub itself as the control.
  static CQhubCtrl& Hub(platform::Control& c) { return static_cast<CQhubCtrl&>(c); }

  // The status values are outputs only: the dispatcher writes them back as 0/False.
  static Status ClearStatus(platform::Control&, const Record&, Record&) { return 0; }
  static Status Request(platform::Control& c, const Record& in, Record& out) {
    // The inputs are the phone line, the request and the request type, as in kRequestIn. The reply
    // lands in out[0], which is the Reply property.
    out[0].text = Hub(c).RequestWork(static_cast<int>(in[0].number), in[1].text, in[2].text);
    return 0;
  }
  static Status AsyncRequest(platform::Control& c, const Record& in, Record& out) {
    // The id returned by the work function is written to out[0], the RequestID property.
    out[0].number = Hub(c).AsyncRequestWork(static_cast<int>(in[0].number), in[1].text, in[2].text);
    return 0;
  }
};

namespace {

constexpr ArgDescriptor Short(platform::DISPID id) { return {ArgType::kShort, id}; }
constexpr ArgDescriptor Long(platform::DISPID id) { return {ArgType::kLong, id}; }
constexpr ArgDescriptor Text(platform::DISPID id) { return {ArgType::kText, id}; }

namespace h = hub_dispid;
constexpr ArgDescriptor kLineIn[] = {Short(h::kPhoneLine)};
// Thirteen of these outputs are short values; only VOXBytes is a long.
constexpr ArgDescriptor kStatusOut[] = {
    Short(h::kCurrentPresent), Short(h::kDTMFPresent), Short(h::kFlowError),   Short(h::kHookOpen),
    Short(h::kRingBackPresent), Short(h::kRingPresent), Short(h::kSoundPresent), Short(h::kDialogicAPI),
    Short(h::kDOSError),        Short(h::kEventCode),   Short(h::kNrChannels),   Short(h::kNrDigits),
    Short(h::kStatus),          Long(h::kVOXBytes)};
constexpr ArgDescriptor kRequestIn[] = {Short(h::kPhoneLine), Text(h::kRequest), Text(h::kRequestType)};
constexpr ArgDescriptor kReplyOut[] = {Text(h::kReply)};
constexpr ArgDescriptor kRequestIdOut[] = {Short(h::kRequestID)};

// Each entry names an action and gives its input descriptors, its output descriptors and its
// handler. Dispatch chooses the entry from the code that was set.
constexpr action::ActionEntry kHubActions[] = {
    {"TB_Status", kLineIn, kStatusOut, &HubActions::ClearStatus},
    {"TB_Request", kRequestIn, kReplyOut, &HubActions::Request},
    {"TB_AsyncRequest", kRequestIn, kRequestIdOut, &HubActions::AsyncRequest},
};

}  // namespace

// The code is stored first, so reading Action returns it whatever the dispatch does. The dispatch
// result is discarded, and any error recorded during it is raised afterwards by RaiseIfPending.
void CQhubCtrl::PerformAction(std::int16_t code) {
  action_ = code;
  (void)action::Dispatch({.control = *this, .owner = this, .table = kHubActions}, code);
  RaiseIfPending();
}

}  // namespace qrvlx

// The hub's Action property: three actions whose inputs and outputs are the hub's
// properties.
#include <algorithm>
#include <iterator>

#include "channels/line_owner.h"
#include "common/log.h"
#include "messaging/hub/hub_ctrl.h"

namespace qrvlx {

namespace {
constexpr unsigned kErrAction = 20075;
}  // namespace

struct HubActions {
  struct Entry {
    std::int16_t code;
    void (*run)(CQhubCtrl& hub);
  };

  // 1: clear the status values; 2: a request to PhoneLine, the answer in Reply;
  // 3: an asynchronous request to PhoneLine, its ID in RequestID.
  static constexpr Entry kTable[] = {
      {1,
       [](CQhubCtrl& h) {
         h.currentPresent_ = h.dtmfPresent_ = h.flowError_ = h.hookOpen_ = false;
         h.ringBackPresent_ = h.ringPresent_ = h.soundPresent_ = false;
         h.dialogicApi_ = h.dosError_ = h.eventCode_ = h.nrChannels_ = h.nrDigits_ = h.status_ = 0;
         h.voxBytes_ = 0;
       }},
      {2, [](CQhubCtrl& h) { h.reply_ = h.QRvlxRequest(h.phoneLine_, h.request_, h.requestType_); }},
      {3, [](CQhubCtrl& h) { h.requestId_ = h.QRvlxAsyncRequest(h.phoneLine_, h.request_, h.requestType_); }},
  };
};

void CQhubCtrl::PerformAction(std::int16_t code) {
  action_ = code;
  const auto* entry = std::find_if(std::begin(HubActions::kTable), std::end(HubActions::kTable),
                                   [code](const HubActions::Entry& e) { return e.code == code; });
  if (code == 0) {
    ReportError(this, kErrAction,
                "Action = 0 is not valid. Please check that you have defined your constants properly and that they "
                "are included in your project.");
  } else if (entry == std::end(HubActions::kTable)) {
    ReportError(this, kErrAction, "Illegal Action=%d", code);
  } else {
    entry->run(*this);
  }
  RaiseIfPending();
}

}  // namespace qrvlx

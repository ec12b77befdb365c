// The line control's side of the request protocol: requests to the hub and to other
// lines (synchronous, asynchronous, broadcast), the messages its timer takes off the
// line's slot, and the replies it sends.
#pragma once

#include <cstdint>
#include <string>

#include "messaging/mail_message.h"

namespace qrvlx {

class CQrvlxCtrl;

struct LineMail {
  // A request that waits for its reply (type kHubRequest to the hub, kQrvlxRequest
  // to `targetLine`); the reply text, or empty after a recorded error.
  static std::string Request(CQrvlxCtrl& c, std::uint16_t type, int targetLine, const std::string& request,
                             const std::string& requestType);
  // An asynchronous request (kHubAsyncRequest or kQrvlxAsyncRequest); its ID.
  static std::int16_t AsyncRequest(CQrvlxCtrl& c, std::uint16_t type, int targetLine, const std::string& request,
                                   const std::string& requestType);
  // kQrvlxRequest with the broadcast flag to every line of the channel table.
  static void Broadcast(CQrvlxCtrl& c, const std::string& request, const std::string& requestType);
  // A whole record taken off the line's slot by the timer.
  static void ProcessMail(CQrvlxCtrl& c, messaging::MailMessage message);
};

}  // namespace qrvlx

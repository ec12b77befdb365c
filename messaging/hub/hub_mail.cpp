// The hub's side of the request protocol: its timer tick, its requests to lines and
// its replies to them.
#include <cstdio>

#include "channels/line_owner.h"
#include "channels/scchan.h"
#include "channels/term_event.h"
#include "common/log.h"
#include "messaging/hub/hub_ctrl.h"
#include "messaging/mail_transport.h"
#include "messaging/request_ids.h"
#include "messaging/slot_names.h"

namespace qrvlx {

using messaging::MailMessage;
using messaging::SendOutcome;
using platform::Variant;

namespace {
constexpr unsigned kErrMail = 20080;
constexpr int kRecordSize = static_cast<int>(messaging::kMailMessageSize);
}  // namespace

// Wraps the hub control for its mail steps. It is made afresh for each use and keeps no state of
// its own; as a friend it reaches the hub's slot, watch and start flag directly.
struct HubMail {
  CQhubCtrl& hub;

  // One message of the hub's slot, if one waits.
  void Tick() {
    // Before Start opens the slot, or after it closes, a tick does nothing.
    if (!hub.started_ || !hub.slot_.is_open()) return;
    messaging::MailRecord record{};
    auto read = hub.slot_.Read(std::span<std::byte>(record));
    // Rearmed after every read, whether or not a message was found, so a further waiting message
    // ticks the timer again; each tick handles one message.
    hub.watch_.Rearm();
    if (!read) return;
    // Only a whole 1036-byte record is decoded; a read of any other size is logged and dropped
    // without recording an error.
    if (*read != messaging::kMailMessageSize) {
      LogPrintf("QuorHb:Dropped a message of %d bytes\n", static_cast<int>(*read));
      return;
    }
    Process(messaging::Decode(record));
    LogPuts("QuorHb:Done ProcessMail.\n");
  }

  // Fires an event; false when the application's handler threw (logged; the message
  // is then dropped).
  bool Fire(platform::DISPID id, std::vector<Variant> args) {
    // A failure counts only when FireEvent fails and leaves error text behind; a failed fire with
    // no text is treated as delivered.
    if (hub.FireEvent(id, std::move(args)) || hub.LastEventError().empty()) return true;
    LogPuts("CQhubCtrl::Process Mail Execption\n");
    return false;
  }

  // The handlers get the texts, the line and an empty reply by reference. The reply goes to
  // whatever line value the handler leaves, which need not be the sender.
  void Process(MailMessage m) {
    LogPrintf("QuorHb:Received Msg Type=0x%x PhoneLine=%d ID=%d\n", static_cast<unsigned>(m.type), m.sourceLine,
              m.requestId);
    std::string reply;
    std::int16_t line = static_cast<std::int16_t>(m.sourceLine);
    switch (m.type) {
      case messaging::kHubRequest:
        if (!Fire(kHubEventRequestReceived,
                  {Variant::Ref(&m.text1), Variant::Ref(&m.text2), Variant::Ref(&line), Variant::Ref(&reply)}))
          return;
        // The same message is turned round into the reply: it keeps its request id and text2,
        // text1 becomes the handler's reply, and sourceLine 0 marks it as coming from the hub.
        m.type = messaging::kHubReply;
        m.targetLine = static_cast<std::uint16_t>(line);
        m.sourceLine = 0;
        m.text1 = reply;
        // A synchronous request is answered even with an empty reply, because the requesting line
        // waits on its sync slot for it.
        Reply(m, messaging::LineSyncSlotName(line));
        return;
      case messaging::kHubAsyncRequest:
        if (!Fire(kHubEventAsyncRequestReceived, {Variant(static_cast<std::int16_t>(m.requestId)),
                                                  Variant::Ref(&m.text1), Variant::Ref(&m.text2),
                                                  Variant::Ref(&line), Variant::Ref(&reply)}))
          return;
        // An asynchronous request gets a reply only when the handler set a non-empty one. Its
        // request id goes back unchanged so the line can match it.
        if (reply.empty()) return;
        m.type = messaging::kHubAsyncReply;
        m.targetLine = static_cast<std::uint16_t>(line);
        m.sourceLine = 0;
        m.text1 = reply;
        Reply(m, messaging::LineAsyncSlotName(line));
        return;
      // A line's answer to the hub's own QRvlxAsyncRequest, fired with the id that method
      // returned.
      case messaging::kHubAsyncReply:
        (void)Fire(kHubEventReply, {Variant(static_cast<std::int16_t>(m.requestId)), Variant::Ref(&m.text1)});
        return;
      default:
        // Recorded on the hub; OnTimer raises it once the tick ends.
        ReportError(&hub, kErrMail, "QuorHub Recieved a bad msg type -x%x.", static_cast<unsigned>(m.type));
        return;
    }
  }

  // Gives up after 120000 ms of write time-outs. While it waits, each time-out handles one message
  // of the hub's own slot, so mail keeps flowing, and a further Process and Reply may run nested
  // inside this one.
  void Reply(const MailMessage& m, const std::string& slot) {
    const int line = m.targetLine;
    SendOutcome out = messaging::SendReplyRecord(
        slot, messaging::Encode(m),
        {.opened =
             [&] {
               LogPrintf("QuorHb:Opened Reply MailSlot(%s) = %d\n", slot.c_str(), line);
               LogPrintf("QuorHb:Writing Reply '%s'\n", m.text1.c_str());
             },
         .timedOut =
             [&] {
               LogPrintf("QuorHb:Timeout writing reply to Quorvel. '%s'\n", m.text1.c_str());
               Tick();
             }});
    // No control holds that line's slot, so the reply is lost and the failure is recorded.
    if (out.stage == SendOutcome::Stage::kOpenFailed) {
      ReportError(&hub, kErrMail, "QuorHub could not locate Quorvel Line=%d to send the reply to.  Error=%d.", line,
                  static_cast<int>(out.error));
      return;
    }
    // A write failure, including giving up after the reply wait, is logged and recorded; the
    // closing log line follows in either case.
    if (out.stage == SendOutcome::Stage::kWriteFailed) {
      LogPrintf("@F QuorHub error %d in writing reply to Quorvel Line=%d.  Bytes %d/%d\n", static_cast<int>(out.error),
                line, static_cast<int>(out.bytes), kRecordSize);
      ReportError(&hub, kErrMail, "QuorHub could not write reply to Quorvel Line=%d. Error=%d.", line,
                  static_cast<int>(out.error));
    }
    LogPrintf("QuorHb:Closing Reply MailSlot(%s) = %d\n", slot.c_str(), line);
  }

  // A request to a line's slot; false after a failure (recorded unless broadcasting).
  bool Request(const MailMessage& m) {
    const int line = m.targetLine;
    // A broadcast targets every possible line, and most may not exist, so its failures are not
    // recorded.
    const bool broadcast = m.broadcast != 0;
    const std::string slot = messaging::LineAsyncSlotName(line);
    SendOutcome out = messaging::SendRecord(
        slot, messaging::Encode(m),
        {.opened =
             [&] {
               LogPrintf("QuorHb:Opened MailSlot(%s) = %d\n", slot.c_str(), line);
               LogPrintf("QuorHb:Writing '%s'\n", m.text1.c_str());
             },
         .timedOut =
             [&] {
               LogPrintf("QuorHb:Timeout writing to Quorvel. '%s'\n", m.text1.c_str());
               Tick();
             }});
    if (out.sent()) return true;
    if (out.stage == SendOutcome::Stage::kOpenFailed) {
      if (broadcast) return false;
      LogPrintf("@F QuorHub: Open(%s) failed for line #%d with error %d.\n", slot.c_str(), line,
                static_cast<int>(out.error));
      ReportError(&hub, kErrMail, "QuorHub:Request failed. Quorvel control Line=%d not found. Error = %d", line,
                  static_cast<int>(out.error));
      return false;
    }
    // Reached only after a write failure other than a time-out.
    LogPrintf("QuorHb:Closing MailSlot(%s) = %d\n", slot.c_str(), line);
    if (!broadcast) {
      ReportError(&hub, kErrMail,
                  "QuorHub:Request failed. Write to Quorvel control Line=%d failed with error %d. %d/%d Bytes\n'%s'",
                  line, static_cast<int>(out.error), static_cast<int>(out.bytes), kRecordSize, m.text1.c_str());
    }
    return false;
  }
};

// ---- the timer ----

void CQhubCtrl::OnTimer(platform::UINT_PTR id) {
  // Only the hub's mail timer id is handled.
  if (id != kTimerId) return;
  HubMail{*this}.Tick();
  // Errors recorded while the message was processed are raised here, so each tick raises at most
  // one.
  RaiseIfPending();
}

// ---- the methods ----

namespace {

// Leaves requestId, sourceLine and broadcast at 0: the message comes from the hub, is not
// asynchronous and wants a reply.
MailMessage HubRequestMessage(std::uint16_t type, int phoneLine, const std::string& request,
                              const std::string& requestType) {
  MailMessage m;
  m.type = type;
  m.targetLine = static_cast<std::uint16_t>(phoneLine);
  m.text1 = request;
  m.text2 = requestType;
  return m;
}

void LogArguments(int phoneLine, const std::string& request, const std::string& requestType) {
  LogPrintf("    PhoneLine  :%d\n", phoneLine);
  LogPrintf("    Request    :\"%s\"\n", request.c_str());
  LogPrintf("    RequestType:\"%s\"\n", requestType.c_str());
}

}  // namespace

// If RequestWork recorded an error, the raise ends the call with an exception instead of returning
// the reply.
std::string CQhubCtrl::QRvlxRequest(int phoneLine, const std::string& request, const std::string& requestType) {
  std::string reply = RequestWork(phoneLine, request, requestType);
  RaiseIfPending();
  return reply;
}

std::int16_t CQhubCtrl::QRvlxAsyncRequest(int phoneLine, const std::string& request,
                                          const std::string& requestType) {
  const std::int16_t id = AsyncRequestWork(phoneLine, request, requestType);
  RaiseIfPending();
  return id;
}

std::string CQhubCtrl::RequestWork(int phoneLine, const std::string& request, const std::string& requestType) {
  LogPuts("QuorHb:Method:QRvlxRequest()\n");
  LogArguments(phoneLine, request, requestType);
  std::string reply;
  // The reply slot exists before the request goes out, so that a quick answer finds it.
  auto slot = messaging::CreateReplySlot(messaging::kHubSyncSlotName);
  // Without the reply slot no request is sent, and the reply stays empty.
  if (!slot) {
    ReportError(this, kErrMail, "QuorHub cannot create mail slot to receive the Quorvel Reply from line %d! '%s' Err=%d",
                phoneLine, messaging::kHubSyncSlotName, static_cast<int>(slot.error()));
  } else {
    LogPrintf("QuorHub:CreateMailslot(%s) returns Handle = 0x%x\n", messaging::kHubSyncSlotName, 1u);
    // A failed send leaves the reply empty and skips the wait.
    if (HubMail{*this}.Request(HubRequestMessage(messaging::kHubRequest, phoneLine, request, requestType))) {
      // Waits up to the slot's 120000 ms for a kHubReply; any other record arriving on the sync
      // slot in the meantime is logged and discarded.
      auto answer = messaging::AwaitReply(*slot, messaging::kHubReply, [](const MailMessage& other) {
        LogPrintf("QuorHb:Dropped a message of type 0x%x while waiting for the reply\n",
                  static_cast<unsigned>(other.type));
      });
      using Result = messaging::ReplyOutcome::Result;
      // A failed read ends the wait and is recorded with 0 bytes read.
      if (answer.result == Result::kReadFailed) {
        ReportError(this, kErrMail, "QuorHub failed to read the reply data from Quorvel Line=%d. Error = %d!  Bytes = %d/%d",
                    phoneLine, static_cast<int>(answer.error), 0, kRecordSize);
      } else if (answer.result == Result::kShortRecord) {
        ReportError(this, kErrMail,
                    "QuorHub failed to read all of the reply data from Quorvel Line=%d. Error = %d!  Bytes = %d/%d",
                    phoneLine, 0, static_cast<int>(answer.bytes), kRecordSize);
      } else {
        // Only a whole kHubReply record yields reply text; every other outcome returns the empty
        // string.
        reply = answer.message.text1;
      }
    }
    (void)slot->close();
  }
  LogPrintf("QuorHub:Reply = %s\n", reply.c_str());
  LogPuts("QuorHb:Method:QRvlxRequest() complete.\n");
  return reply;
}

std::int16_t CQhubCtrl::AsyncRequestWork(int phoneLine, const std::string& request,
                                         const std::string& requestType) {
  LogPuts("QuorHb:Method:QRvlxAsyncRequest()\n");
  LogArguments(phoneLine, request, requestType);
  MailMessage m = HubRequestMessage(messaging::kHubAsyncRequest, phoneLine, request, requestType);
  // Each call takes a new id from the hub's counter: 1 to 65535, then 1 again.
  m.requestId = messaging::NextHubAsyncId();
  LogPrintf("    ID         :%d\n", m.requestId);
  // Kept in requestId_ as well as returned.
  requestId_ = static_cast<std::int16_t>(m.requestId);
  (void)HubMail{*this}.Request(m);
  LogPuts("QuorHb:Method:QRvlxAsyncRequest() complete.\n");
  // Returned even when the send failed, since the wrapper then raises the pending error. The
  // answer arrives later through Tick as kHubAsyncReply carrying this id and is fired as the Reply
  // event.
  return static_cast<std::int16_t>(m.requestId);
}

void CQhubCtrl::QRvlxBroadcast(const std::string& request, const std::string& requestType) {
  LogPuts("QuorHb:Method:QRvlxBroadcast()\n");
  // The type is a synchronous request, but broadcast = 1 tells each line to send no reply, so the
  // hub waits for none.
  MailMessage m = HubRequestMessage(messaging::kHubRequest, 0, request, requestType);
  m.broadcast = 1;
  HubMail mail{*this};
  // Every line the channel table has (lines above it cannot be held).
  for (int line = 1; line <= MaxScChannels; ++line) {
    // Only the target changes between sends. A line with no control fails to open and is skipped
    // silently.
    m.targetLine = static_cast<std::uint16_t>(line);
    (void)mail.Request(m);
  }
  LogPuts("QuorHb:Method:QRvlxBroadCast() complete.\n");
  // Broadcast sends record no errors, so anything pending here comes from messages handled during
  // write retries.
  RaiseIfPending();
}

}  // namespace qrvlx

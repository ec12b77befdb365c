// The line control's requests, replies and received messages.
#include "linectl/line_mail.h"

#include "channels/line_owner.h"
#include "channels/scchan.h"
#include "channels/term_event.h"
#include "common/log.h"
#include "linectl/qrvlx_ctrl.h"
#include "messaging/mail_transport.h"
#include "messaging/request_ids.h"
#include "messaging/slot_names.h"

namespace qrvlx {

using messaging::MailMessage;
using messaging::SendOutcome;

namespace {

// Error code passed to ReportError for every failure in this file: failed sends, failed replies,
// the reply slot not created, a refused self-request, a bad reply read and an unknown received
// type.
constexpr unsigned kErrMail = 20080;

// Requests to a line go to its slot; every other request to the hub's.
std::string RequestDestination(const MailMessage& m) {
  // Synchronous and asynchronous line requests both go to the target line's async slot; the line
  // sync slots here only ever receive replies (see SendReply and Request). Any other type, such as
  // kHubRequest or kHubAsyncRequest, goes to the hub's async slot.
  if (m.type == messaging::kQrvlxRequest || m.type == messaging::kQrvlxAsyncRequest) {
    return messaging::LineAsyncSlotName(m.targetLine);
  }
  return messaging::kHubAsyncSlotName;
}

}  // namespace

// The control's side, with access to its fields and its timer handling.
struct LineMailSteps {
  // The control whose line number, error reporting, timer handler and event firing these steps
  // use; a fresh LineMailSteps is built for each call and holds nothing else.
  CQrvlxCtrl& c;

  // Writes a request; false after a failure (recorded unless broadcasting).
  bool Send(const MailMessage& m) {
    // A broadcast is sent once per line of the table, so its failures return false silently
    // instead of raising one report per line.
    const bool broadcast = m.broadcast != 0;
    // The opened callback is left empty, so requests log nothing on open. On a write timeout the
    // callback logs the request text and runs the control's OnTimer(kTimerId) directly.
    SendOutcome out = messaging::SendRecord(
        RequestDestination(m), messaging::Encode(m),
        {.opened = {}, .timedOut = [&] {
           LogPrintf("Quorvl:Timeout writing to QHub. '%s\n", m.text1.c_str());
           c.OnTimer(kTimerId);
         }});
    // Returns sent() both for a success and for any broadcast; past this point the send failed and
    // is not a broadcast.
    if (out.sent() || broadcast) return out.sent();
    // kOpenFailed means the destination slot could not be opened; every other failed stage is
    // reported below as a write failure, with the bytes written out of kMailMessageSize.
    if (out.stage == SendOutcome::Stage::kOpenFailed) {
      ReportError(&c, kErrMail, "Quorvel Line=%d failed to locate QuorHub for request. Error = %d", c.Line(),
                  static_cast<int>(out.error));
      return false;
    }
    LogPrintf("@M  Request failed. Call to WriteMailSlot(hSlot=%ld, %s) Err=%ld  Bytes=%d/%d\n",
              static_cast<long>(m.targetLine), m.text1.c_str(), static_cast<long>(out.error),
              static_cast<int>(out.bytes), static_cast<int>(messaging::kMailMessageSize));
    ReportError(&c, kErrMail, "Quorvel Line=%d failed to write request to QuorHub. Error = %d.\n", c.Line(),
                static_cast<int>(out.error));
    return false;
  }

  // The slot is chosen from the type the caller has already turned into a reply. Hub replies go to
  // the hub's sync or async slot, and line replies go to targetLine's sync or async slot. Failures
  // are reported but not returned, so the caller cannot see them.
  void SendReply(const MailMessage& m) {
    std::string slot;
    switch (m.type) {
      case messaging::kHubReply: slot = messaging::kHubSyncSlotName; break;
      case messaging::kHubAsyncReply: slot = messaging::kHubAsyncSlotName; break;
      case messaging::kQrvlxReply: slot = messaging::LineSyncSlotName(m.targetLine); break;
      case messaging::kQrvlxAsyncReply: slot = messaging::LineAsyncSlotName(m.targetLine); break;
      default:
        ReportError(&c, kErrMail, "SendReply: Quorvel Line=%d could not locate destination type (%d)for reply.",
                    c.Line(), static_cast<int>(m.type));
        return;
    }
    SendOutcome out = messaging::SendReplyRecord(
        slot, messaging::Encode(m),
        {.opened =
             [&] {
               LogPrintf("Quorvl:Opened MailSlot(%s)\n", slot.c_str());
               LogPrintf("Quorvl:Writing '%s'\n", m.text1.c_str());
             },
         .timedOut =
             [&] {
               LogPrintf("Quorvl:Timeout writing reply to QHub. '%s\n", m.text1.c_str());
               c.OnTimer(kTimerId);
             }});
    // An outcome whose stage is neither kOpenFailed nor kWriteFailed is treated as delivered, and
    // nothing is reported.
    if (out.stage == SendOutcome::Stage::kOpenFailed) {
      ReportError(&c, kErrMail, "Reply: Quorvel Line=%d could not locate QuorHub for reply.", c.Line());
    } else if (out.stage == SendOutcome::Stage::kWriteFailed) {
      ReportError(&c, kErrMail, "Reply: Quorvel Line=%d could not write reply to QuorHub.\nErr = %d, Bytes = %d/%d\n'%s'",
                  c.Line(), static_cast<int>(out.error), static_cast<int>(out.bytes),
                  static_cast<int>(messaging::kMailMessageSize), m.text1.c_str());
    }
  }

  // Fires an event; false when the application's handler threw (logged; the message
  // is then dropped).
  bool Fire(platform::DISPID id, std::vector<platform::Variant> args) {
    // Counts as success when FireEvent returns true, or when it returns false without recording an
    // event error; only a false return with a non-empty LastEventError is a failed handler.
    if (c.FireEvent(id, std::move(args)) || c.LastEventError().empty()) return true;
    LogPuts("CQrvlxCtrl::Process Mail Execption\n");
    return false;
  }
};

std::string LineMail::Request(CQrvlxCtrl& c, std::uint16_t type, int targetLine, const std::string& request,
                              const std::string& requestType) {
  LineMailSteps steps{c};
  const int own = c.Line();
  // A request to the own line could never be answered (the control waits in the
  // read and takes no message off its slot): refused before anything is sent.
  if (type == messaging::kQrvlxRequest && targetLine == own) {
    ReportError(&c, kErrMail, "Quorvel line=%d cannot make a request to itself.", own);
    return {};
  }
  // The reply slot exists before the request goes out, so that a quick answer finds it.
  const std::string name = messaging::LineSyncSlotName(own);
  auto slot = messaging::CreateReplySlot(name);
  if (!slot) {
    ReportError(&c, kErrMail, "Quorvel Line=%d cannot create mail slot to receive the Reply! '%s' Err=%d", own,
                name.c_str(), static_cast<int>(slot.error()));
    return {};
  }
  LogPrintf("Quorvl:CreateMailslot(%s) returns Handle = 0x%x\n", name.c_str(), static_cast<unsigned>(own));
  MailMessage m;
  m.type = type;
  m.targetLine = static_cast<std::uint16_t>(targetLine);
  m.sourceLine = static_cast<std::uint16_t>(own);
  m.text1 = request;
  m.text2 = requestType;
  // Send has already reported any failure, so this empty return adds no report of its own.
  if (!steps.Send(m)) return {};
  // Only kHubRequest waits for kHubReply; every other type, kQrvlxRequest included, waits for
  // kQrvlxReply.
  const std::uint16_t replyType = type == messaging::kHubRequest ? messaging::kHubReply : messaging::kQrvlxReply;
  // Any record of another type read from the reply slot during the wait reaches only this
  // callback, which logs it; nothing here passes it on to ProcessMail.
  auto reply = messaging::AwaitReply(*slot, replyType, [&](const MailMessage& other) {
    LogPrintf("Quorvl:Line=%d dropped a message of type 0x%x while waiting for its reply\n", own,
              static_cast<unsigned>(other.type));
  });
  (void)slot->close();
  using Result = messaging::ReplyOutcome::Result;
  // The slot has been closed before the outcome is examined, so every return below leaves it
  // closed. kReadFailed logs 0 bytes, and kShortRecord logs error 0 with the bytes actually read.
  if (reply.result == Result::kReadFailed) {
    ReportError(&c, kErrMail, "Quorvel Line=%d failed reading the reply data. Error = %d!  Bytes = %d/%d", own,
                static_cast<int>(reply.error), 0, static_cast<int>(messaging::kMailMessageSize));
    return {};
  }
  if (reply.result == Result::kShortRecord) {
    ReportError(&c, kErrMail, "Quorvel Line=%d failed reading all of the reply data. Error = %d!  Bytes = %d/%d", own,
                0, static_cast<int>(reply.bytes), static_cast<int>(messaging::kMailMessageSize));
    return {};
  }
  // Any other result is taken as a full reply; only text1 is returned, and the reply's text2 is
  // ignored.
  LogPrintf("Quorvl:Reply = %s\n", reply.message.text1.c_str());
  return reply.message.text1;
}

// Does not wait. The replying side reuses the received message, so requestId comes back unchanged,
// and ProcessMail hands it to event 5 to match the reply to this call.
std::int16_t LineMail::AsyncRequest(CQrvlxCtrl& c, std::uint16_t type, int targetLine, const std::string& request,
                                    const std::string& requestType) {
  MailMessage m;
  m.type = type;
  // Only kHubAsyncRequest draws from the hub counter; every other type takes the line counter.
  m.requestId = type == messaging::kHubAsyncRequest ? messaging::NextLineHubAsyncId()
                                                    : messaging::NextLineQrvlxAsyncId();
  m.targetLine = static_cast<std::uint16_t>(targetLine);
  m.sourceLine = static_cast<std::uint16_t>(c.Line());
  m.text1 = request;
  m.text2 = requestType;
  // The ID is stored in requestId_ and returned even when Send fails; that failure shows only as
  // Send's own report.
  c.requestId_ = static_cast<std::int16_t>(m.requestId);
  (void)LineMailSteps{c}.Send(m);
  return static_cast<std::int16_t>(m.requestId);
}

// Unlike Request there is no own-line check, so the loop also sends to the control's own line.
void LineMail::Broadcast(CQrvlxCtrl& c, const std::string& request, const std::string& requestType) {
  LineMailSteps steps{c};
  MailMessage m;
  m.type = messaging::kQrvlxRequest;
  m.sourceLine = static_cast<std::uint16_t>(c.Line());
  m.broadcast = 1;
  m.text1 = request;
  m.text2 = requestType;
  // Every line the channel table has (lines above it cannot be held).
  for (int line = 1; line <= MaxScChannels; ++line) {
    m.targetLine = static_cast<std::uint16_t>(line);
    (void)steps.Send(m);
  }
}

// m is taken by value and reused as the reply. text1 becomes the handler's reply, and type and
// sourceLine are rewritten; line requests also get a new targetLine. requestId and text2 travel
// back unchanged.
void LineMail::ProcessMail(CQrvlxCtrl& c, MailMessage m) {
  using platform::Variant;
  LineMailSteps steps{c};
  const int own = c.Line();
  // Per-message log lines appear only when log_ is above 1.
  const bool detailed = c.log_ > 1;
  // t1 and t2 are used only in logs written before the handler runs, since handlers receive
  // m.text1 and m.text2 by reference and may change them.
  const char* t1 = m.text1.c_str();
  const char* t2 = m.text2.c_str();
  std::string reply;
  // For the two synchronous-request events, broadcast is passed by reference. A handler that
  // leaves it true or sets it true suppresses the reply; a handler that clears it on a broadcast
  // makes the reply go out.
  bool broadcast = m.broadcast != 0;
  switch (m.type) {
    // targetLine is not changed here, because SendReply routes kHubReply to the hub's sync slot
    // whatever targetLine holds.
    case messaging::kHubRequest:
      if (detailed) LogPrintf("Quorvl:Line=%d received HUB_Request %s %s\n", own, t1, t2);
      if (!steps.Fire(6, {Variant::Ref(&m.text1), Variant::Ref(&m.text2), Variant::Ref(&reply), Variant::Ref(&broadcast)}))
        return;
      m.text1 = reply;
      m.type = messaging::kHubReply;
      m.sourceLine = static_cast<std::uint16_t>(own);
      if (!broadcast) steps.SendReply(m);
      return;
    case messaging::kHubAsyncRequest:
      if (detailed) LogPrintf("Quorvl:Line=%d received HUB_AsyncRequest %s %s\n", own, t1, t2);
      if (!steps.Fire(7, {Variant(static_cast<std::int16_t>(m.requestId)), Variant::Ref(&m.text1),
                          Variant::Ref(&m.text2), Variant::Ref(&reply)}))
        return;
      // An empty reply from the asynchronous handler means no reply message is sent at all.
      if (reply.empty()) return;
      m.text1 = reply;
      m.type = messaging::kHubAsyncReply;
      m.sourceLine = static_cast<std::uint16_t>(own);
      steps.SendReply(m);
      return;
    // Hub and line async replies both raise event 5 with the request ID. A failed handler only
    // returns, since nothing is left to send.
    case messaging::kHubAsyncReply:
    case messaging::kQrvlxAsyncReply:
      if (detailed && m.type == messaging::kHubAsyncReply) LogPrintf("Quorvl:Line=%d received HUB_AsyncReply %s\n", own, t1);
      if (detailed && m.type == messaging::kQrvlxAsyncReply)
        LogPrintf("Quorvl:Line=%d received QRvlx_AsyncReply from line = %d - %s\n", own, m.sourceLine, t1);
      (void)steps.Fire(5, {Variant(static_cast<std::int16_t>(m.requestId)), Variant::Ref(&m.text1)});
      return;
    case messaging::kQrvlxRequest:
      if (detailed) LogPrintf("Quorvl:Line=%d received QRVLX_Request from line %d - %s %s\n", own, m.sourceLine, t1, t2);
      if (!steps.Fire(9, {Variant(static_cast<std::int16_t>(m.sourceLine)), Variant::Ref(&m.text1),
                          Variant::Ref(&m.text2), Variant::Ref(&reply), Variant::Ref(&broadcast)}))
        return;
      m.text1 = reply;
      m.type = messaging::kQrvlxReply;
      // The reply returns to the requester: SendReply sends kQrvlxReply to targetLine's sync slot,
      // the one Request created and reads.
      m.targetLine = m.sourceLine;
      m.sourceLine = static_cast<std::uint16_t>(own);
      if (!broadcast) steps.SendReply(m);
      return;
    case messaging::kQrvlxAsyncRequest:
      if (detailed)
        LogPrintf("Quorvl:Line=%d received QRvlx_AsyncRequest from line %d - %s %s\n", own, m.sourceLine, t1, t2);
      if (!steps.Fire(10, {Variant(static_cast<std::int16_t>(m.sourceLine)),
                           Variant(static_cast<std::int16_t>(m.requestId)), Variant::Ref(&m.text1),
                           Variant::Ref(&m.text2), Variant::Ref(&reply)}))
        return;
      if (reply.empty()) return;
      m.text1 = reply;
      m.type = messaging::kQrvlxAsyncReply;
      m.targetLine = m.sourceLine;
      m.sourceLine = static_cast<std::uint16_t>(own);
      steps.SendReply(m);
      return;
    default:
      // Unknown types are reported and dropped; no reply is sent.
      ReportError(&c, kErrMail, "Quorvel Recieved a bad msg type 0x%x.", static_cast<unsigned>(m.type));
      return;
  }
}

}  // namespace qrvlx

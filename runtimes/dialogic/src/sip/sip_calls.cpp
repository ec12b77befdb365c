// The calls of the network side: INVITE out and in, answer, rejection, hang-up, the
// session's events, DTMF and INFO.
#include <cerrno>
#include <cstring>

#include "runtimes/dialogic/src/sip/sip_stack.h"
#include "runtimes/dialogic/src/sip/sip_text.h"
#include "runtimes/dialogic/src/sip/telephone_event.h"

namespace dlgsim::sip {

namespace {
constexpr const char* kSdpType = "application/sdp";
constexpr const char* kCommandType = "text/plain";
constexpr const char* kAllow = "Allow: INVITE, ACK, BYE, CANCEL, INFO\r\n";

std::string Text(const pl& value) { return std::string(value.p == nullptr ? "" : value.p, value.l); }

std::string HostText(const sa& address) {
  char host[64] = {};
  sa_ntop(&address, host, sizeof host);
  return std::string(host) + ":" + std::to_string(sa_port(&address));
}

// The reason a session's end reports: the far end's status, else what went wrong.
int CloseReason(int err, const sip_msg* msg, bool connected) {
  if (msg != nullptr && msg->scode >= 300) return msg->scode;
  if (err == ETIMEDOUT) return kClearedNoAnswer;
  if (err == ECONNRESET) return connected ? kClearedByBye : kClearedByCancel;
  return kClearedTransport;
}
}  // namespace

void SipNetwork::Impl::EndCall(Call& call, std::optional<int> reported_reason) {
  int channel = call.channel;
  // The slot is emptied first: the board may place a new call from its handler.
  std::unique_ptr<Call> ended = std::move(calls_[static_cast<std::size_t>(channel)]);
  if (reported_reason) board_.OnCleared(channel, *reported_reason);
}

void SipNetwork::Impl::StartMedia(Call& call) {
  auto choice = call.sdp ? call.sdp->Choice() : std::nullopt;
  if (!choice) return;
  call.media->Start(*choice);
}

// Out.

bool SipNetwork::Impl::MakeCall(int channel, const OutgoingCall& request) {
  if (CallOf(channel) != nullptr) {
    Log("SIP: channel " + std::to_string(channel + 1) + " already has a call");
    return false;
  }
  auto target = ParseTransportAddress(request.transport_address, config_.call_port);
  if (!target) {
    Log("SIP: bad transport address '" + Bounded(request.transport_address, 128) + "'");
    return false;
  }
  if (request.coder == Coder::kG7231 || request.coder == Coder::kGsm)
    Log("SIP: channel " + std::to_string(channel + 1) + " coder " +
        std::to_string(static_cast<int>(request.coder)) + " is carried as G.711");
  auto call = std::make_unique<Call>();
  call->owner = this;
  call->channel = channel;
  call->outgoing = true;
  call->media = RtpMedia::Listen(local_, board_, channel);
  if (!call->media) {
    Log("SIP: no RTP port free");
    return false;
  }
  call->sdp = SdpCodec::Create(call->media->Local(), request.coder);
  RePtr<mbuf> offer = call->sdp ? call->sdp->Encode(true) : nullptr;
  if (!offer) return false;

  std::string user = request.called_user.empty() ? "s" : EscapeUriUser(request.called_user);
  std::string to = "sip:" + user + "@" + target->host + ":" + std::to_string(target->port);
  std::string caller = request.caller_id.empty() ? "qrvlx" : EscapeUriUser(request.caller_id);
  std::string from = "sip:" + caller + "@" + HostText(local_);
  std::string display = QuoteDisplay(request.display);
  std::string contact_user = std::to_string(channel + 1);
  std::string uui = request.uui.empty() ? "" : "User-to-User: " + EncodeUui(request.uui) + "\r\n";

  sipsess* session = nullptr;
  int err = sipsess_connect(&session, sessions_.get(), to.c_str(),
                            request.display.empty() ? nullptr : display.c_str(), from.c_str(),
                            contact_user.c_str(), nullptr, 0, kSdpType, offer.get(), nullptr, nullptr,
                            false, &Impl::OnOffer, &Impl::OnAnswer, &Impl::OnProgress,
                            &Impl::OnEstablished, &Impl::OnInfo, nullptr, &Impl::OnClose, call.get(),
                            "%s%s", kAllow, uui.c_str());
  if (err != 0) {
    Log("SIP: INVITE to " + to + " failed: " + std::strerror(err));
    return false;
  }
  call->session.reset(session);
  tmr_start(&call->no_answer, config_.no_answer_ms, &Impl::OnNoAnswer, call.get());
  Log("SIP: channel " + std::to_string(channel + 1) + " INVITE " + to);
  calls_[static_cast<std::size_t>(channel)] = std::move(call);
  return true;
}

void SipNetwork::Impl::OnNoAnswer(void* arg) {
  auto* call = static_cast<Call*>(arg);
  call->owner->Log("SIP: channel " + std::to_string(call->channel + 1) + " not answered, cancelled");
  call->owner->EndCall(*call, kClearedNoAnswer);
}

void SipNetwork::Impl::OnProgress(const sip_msg* msg, void* arg) {
  auto* call = static_cast<Call*>(arg);
  if (msg->scode != 180 && msg->scode != 183) return;
  if (call->alerted) return;
  call->alerted = true;
  call->owner->board_.OnAlerting(call->channel);
}

int SipNetwork::Impl::OnAnswer(const sip_msg* msg, void* arg) {
  auto* call = static_cast<Call*>(arg);
  Impl& self = *call->owner;
  if (!call->sdp || !call->sdp->Decode(msg->mb, false) || !call->sdp->HasCommonCodec()) {
    self.Log("SIP: channel " + std::to_string(call->channel + 1) + " no common codec in the answer");
    call->no_common_codec = true;
    // The session ends once the handler returns an error.
    return EPROTO;
  }
  call->answered = true;
  tmr_cancel(&call->no_answer);
  self.StartMedia(*call);
  return 0;
}

void SipNetwork::Impl::OnEstablished(const sip_msg* msg, void* arg) {
  (void)msg;
  auto* call = static_cast<Call*>(arg);
  tmr_cancel(&call->no_answer);
  call->connected = true;
  call->owner->StartMedia(*call);
  call->owner->board_.OnConnected(call->channel);
}

// A re-INVITE: the far end moves its media.
int SipNetwork::Impl::OnOffer(mbuf** answer, const sip_msg* msg, void* arg) {
  auto* call = static_cast<Call*>(arg);
  if (!call->sdp || !call->sdp->Decode(msg->mb, true) || !call->sdp->HasCommonCodec()) return EPROTO;
  RePtr<mbuf> encoded = call->sdp->Encode(false);
  if (!encoded) return ENOMEM;
  *answer = encoded.release();
  call->owner->StartMedia(*call);
  return 0;
}

void SipNetwork::Impl::OnClose(int err, const sip_msg* msg, void* arg) {
  auto* call = static_cast<Call*>(arg);
  int reason = call->no_common_codec ? kClearedNoCodec : CloseReason(err, msg, call->connected);
  call->owner->Log("SIP: channel " + std::to_string(call->channel + 1) + " cleared, reason " +
                   std::to_string(reason));
  call->owner->EndCall(*call, reason);
}

// In.

void SipNetwork::Impl::OnInvite(const sip_msg* msg, void* arg) { static_cast<Impl*>(arg)->Invite(*msg); }

void SipNetwork::Impl::Invite(const sip_msg& msg) {
  IncomingCall identity;
  identity.request_user = UnescapeUriUser(Text(msg.uri.user), kMaxIdentityText);
  identity.from_user = UnescapeUriUser(Text(msg.from.uri.user), kMaxIdentityText);
  identity.display = UnquoteDisplay(Text(msg.from.dname), kMaxIdentityText);
  if (const sip_hdr* uui = sip_msg_xhdr(&msg, "User-to-User"))
    identity.uui = DecodeUui(Text(uui->val), kMaxIdentityText);

  // The offer is checked before the board hears of the call, on a description of our
  // own that has no media yet.
  bool has_offer = mbuf_get_left(msg.mb) > 0;
  auto probe = SdpCodec::Create(local_, Coder::kAny);
  if (!probe) {
    sip_treply(nullptr, stack_.get(), &msg, 500, "Server Internal Error");
    return;
  }
  if (has_offer && (!probe->Decode(msg.mb, true) || !probe->HasCommonCodec())) {
    Log("SIP: INVITE from " + Bounded(identity.from_user, 80) + " has no common codec");
    sip_treply(nullptr, stack_.get(), &msg, 488, "Not Acceptable Here");
    return;
  }
  int channel = board_.OnIncomingCall(identity);
  if (!ValidChannel(channel) || CallOf(channel) != nullptr) {
    sip_treply(nullptr, stack_.get(), &msg, 486, "Busy Here");
    return;
  }
  auto media = RtpMedia::Listen(local_, board_, channel);
  auto sdp = media ? SdpCodec::Create(media->Local(), Coder::kAny) : std::nullopt;
  if (!sdp || (has_offer && !sdp->Decode(msg.mb, true))) {
    sip_treply(nullptr, stack_.get(), &msg, 500, "Server Internal Error");
    board_.OnCleared(channel, 500);
    return;
  }
  auto call = std::make_unique<Call>();
  call->owner = this;
  call->channel = channel;
  call->media = std::move(media);
  call->sdp = std::move(sdp);
  std::string contact_user = std::to_string(channel + 1);
  sipsess* session = nullptr;
  int err = sipsess_accept(&session, sessions_.get(), &msg, 180, "Ringing", contact_user.c_str(), kSdpType,
                           nullptr, nullptr, nullptr, false, &Impl::OnOffer, &Impl::OnAnswer,
                           &Impl::OnEstablished, &Impl::OnInfo, nullptr, &Impl::OnClose, call.get(), "%s",
                           kAllow);
  if (err != 0) {
    sip_treply(nullptr, stack_.get(), &msg, 500, "Server Internal Error");
    board_.OnCleared(channel, 500);
    return;
  }
  call->session.reset(session);
  Log("SIP: channel " + std::to_string(channel + 1) + " offered a call from " +
      Bounded(identity.from_user, 80));
  calls_[static_cast<std::size_t>(channel)] = std::move(call);
}

bool SipNetwork::Impl::Answer(int channel, Coder coder) {
  Call* call = CallOf(channel);
  if (call == nullptr || call->outgoing || call->answered) return false;
  if (coder == Coder::kG7231 || coder == Coder::kGsm)
    Log("SIP: channel " + std::to_string(channel + 1) + " coder " + std::to_string(static_cast<int>(coder)) +
        " is carried as G.711");
  bool offered = call->sdp->Choice().has_value();
  if (offered) call->sdp->NarrowTo(coder);
  RePtr<mbuf> description = call->sdp->Encode(!offered);
  if (!description || sipsess_answer(call->session.get(), 200, "OK", description.get(), "%s", kAllow) != 0) {
    Log("SIP: channel " + std::to_string(channel + 1) + " answer failed");
    EndCall(*call, kClearedTransport);
    return false;
  }
  call->answered = true;
  StartMedia(*call);
  return true;
}

bool SipNetwork::Impl::Reject(int channel, int status) {
  Call* call = CallOf(channel);
  if (call == nullptr || call->outgoing || call->answered) return false;
  if (status < 400 || status > 699) status = 603;
  sipsess_reject(call->session.get(), static_cast<std::uint16_t>(status), status == 603 ? "Decline" : "Rejected",
                 nullptr);
  EndCall(*call, std::nullopt);
  return true;
}

bool SipNetwork::Impl::HangUp(int channel) {
  Call* call = CallOf(channel);
  if (call == nullptr) return false;
  if (!call->outgoing && !call->answered) return Reject(channel, 603);
  EndCall(*call, std::nullopt);  // the session's release sends BYE or CANCEL
  return true;
}

bool SipNetwork::Impl::SendDigits(int channel, const std::string& digits) {
  Call* call = CallOf(channel);
  if (call == nullptr || !call->media) return false;
  call->media->QueueDigits(digits);
  return true;
}

bool SipNetwork::Impl::SendCommand(int channel, const std::string& text) {
  Call* call = CallOf(channel);
  if (call == nullptr || !call->connected) return false;
  std::string bounded = text.substr(0, kMaxCommandText);
  RePtr<mbuf> body(mbuf_alloc(bounded.size() + 1));
  if (!body) return false;
  mbuf_write_mem(body.get(), reinterpret_cast<const std::uint8_t*>(bounded.data()), bounded.size());
  mbuf_set_pos(body.get(), 0);
  return sipsess_info(call->session.get(), kCommandType, body.get(), nullptr, nullptr) == 0;
}

void SipNetwork::Impl::OnInfo(struct sip* stack, const sip_msg* msg, void* arg) {
  auto* call = static_cast<Call*>(arg);
  sip_reply(stack, msg, 200, "OK");
  std::string body(reinterpret_cast<const char*>(mbuf_buf(msg->mb)),
                   std::min(mbuf_get_left(msg->mb), kMaxCommandText));
  if (msg_ctype_cmp(&msg->ctyp, "application", "dtmf-relay")) {
    // "Signal=5\r\nDuration=160": one digit.
    auto at = body.find("Signal=");
    if (at != std::string::npos && at + 7 < body.size()) {
      if (auto code = DigitEvent(body[at + 7])) call->owner->board_.OnDigit(call->channel, *EventDigit(*code));
    }
    return;
  }
  call->owner->board_.OnCommand(call->channel, Bounded(body, kMaxCommandText));
}

}  // namespace dlgsim::sip

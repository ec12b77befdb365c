// The calls of the network side: INVITE out and in, answer, rejection, hang-up, the
// session's events and INFO. All on the libre thread.
#include <cerrno>
#include <cstring>

#include "runtimes/dialogic/src/sip/sip_stack.h"
#include "runtimes/dialogic/src/sip/sip_text.h"
#include "runtimes/dialogic/src/sip/telephone_event.h"

namespace dlgsim::sip {

namespace {
constexpr const char* kSdpType = "application/sdp";
constexpr const char* kCommandType = "text/plain";
constexpr const char* kAllow = "Allow: INVITE, ACK, BYE, CANCEL, INFO, OPTIONS\r\n";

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

// Only G.723.1 and GSM get a log line, since CoderLaw sends both as either G.711 law; an unset log
// callback skips it.
void LogCoderFallback(const std::function<void(const std::string&)>& log, std::uint32_t id, Coder coder) {
  if ((coder == Coder::kG7231 || coder == Coder::kGsm) && log)
    log("SIP: call " + std::to_string(id) + " coder " + std::to_string(static_cast<int>(coder)) +
        " is carried as G.711");
}
}  // namespace

// The id is copied and the Call moved out of the map first, because call refers into that object.
// It stays alive until the drop count is logged and its counters are erased, so Counters() returns
// defaults from then on. The sink hears Cleared last, and only when a reason is given;
// board-initiated ends pass nullopt.
void SipNetwork::EndCall(Call& call, std::optional<int> reported_reason) {
  std::uint32_t id = call.id;
  std::unique_ptr<Call> ended = std::move(calls_[id]);
  calls_.erase(id);
  if (ended->media && ended->media->Dropped() > 0)
    Log("SIP: call " + std::to_string(id) + " dropped " + std::to_string(ended->media->Dropped()) +
        " foreign or malformed packets");
  {
    std::lock_guard lock(counters_mutex_);
    counters_.erase(id);
  }
  ended.reset();
  if (reported_reason) sink_->Cleared(id, *reported_reason);
}

// This runs after an answer, on establishment, after a re-INVITE and after DoAnswer. A later call
// restarts media with the newest choice, so a moved remote address takes effect. Without an agreed
// codec, media stays unstarted.
void SipNetwork::StartMedia(Call& call) {
  auto choice = call.sdp ? call.sdp->Choice() : std::nullopt;
  if (choice) call.media->Start(*choice);
}

// Out.

void SipNetwork::Place(std::uint32_t id, const IpOutgoingCall& request, const HostPort& target) {
  auto coder = static_cast<Coder>(request.coder);
  LogCoderFallback(options_.log, id, coder);
  auto call = std::make_unique<Call>();
  call->owner = this;
  call->id = id;
  call->outgoing = true;
  // A null media (no free port) leaves sdp and offer empty, so that case and an encoding failure
  // both end in the log line below.
  call->media = RtpMedia::Listen(local_, *sink_, id);
  if (call->media) call->sdp = SdpCodec::Create(call->media->Local(), coder);
  RePtr<mbuf> offer = call->sdp ? call->sdp->Encode(true) : nullptr;
  if (!offer) {
    Log("SIP: call " + std::to_string(id) + " has no RTP port");
    sink_->Cleared(id, kClearedTransport);
    return;
  }
  std::string user = request.called_user.empty() ? "s" : EscapeUriUser(request.called_user);
  std::string to = "sip:" + user + "@" + target.host + ":" + std::to_string(target.port);
  std::string caller = request.caller_id.empty() ? "qrvlx" : EscapeUriUser(request.caller_id);
  std::string from = "sip:" + caller + "@" + HostText(local_);
  std::string display = EscapeDisplay(request.display);  // libre adds the quotes
  // The Contact user numbers channels from 1: channel 0 becomes "ch1".
  std::string contact_user = "ch" + std::to_string(request.channel + 1);
  std::string uui = request.uui.empty() ? "" : "User-to-User: " + EncodeUui(request.uui) + "\r\n";

  sipsess* session = nullptr;
  int err = sipsess_connect(&session, sessions_.get(), to.c_str(),
                            request.display.empty() ? nullptr : display.c_str(), from.c_str(),
                            contact_user.c_str(), nullptr, 0, kSdpType, offer.get(), nullptr, nullptr,
                            false, &SipNetwork::OnOffer, &SipNetwork::OnAnswer, &SipNetwork::OnProgress,
                            &SipNetwork::OnEstablished, &SipNetwork::OnInfo, nullptr, &SipNetwork::OnClose,
                            call.get(), "%s%s", kAllow, uui.c_str());
  if (err != 0) {
    Log("SIP: call " + std::to_string(id) + " INVITE to " + to + " failed: " + std::strerror(err));
    sink_->Cleared(id, kClearedTransport);
    return;
  }
  call->session.reset(session);
  // If neither OnAnswer nor OnEstablished cancels this timer first, OnNoAnswer ends the call with
  // kClearedNoAnswer.
  tmr_start(&call->no_answer, options_.no_answer_ms, &SipNetwork::OnNoAnswer, call.get());
  Log("SIP: call " + std::to_string(id) + " INVITE " + to);
  calls_[id] = std::move(call);
}

void SipNetwork::OnNoAnswer(void* arg) {
  auto* call = static_cast<Call*>(arg);
  call->owner->Log("SIP: call " + std::to_string(call->id) + " not answered, cancelled");
  call->owner->EndCall(*call, kClearedNoAnswer);
}

void SipNetwork::OnProgress(const sip_msg* msg, void* arg) {
  auto* call = static_cast<Call*>(arg);
  // Only 180 and 183 count, such as not 100 Trying. Repeats are ignored, so the board hears
  // Alerting at most once.
  if ((msg->scode != 180 && msg->scode != 183) || call->alerted) return;
  call->alerted = true;
  call->owner->sink_->Alerting(call->id);
}

int SipNetwork::OnAnswer(const sip_msg* msg, void* arg) {
  auto* call = static_cast<Call*>(arg);
  // The flag makes OnClose report kClearedNoCodec instead of whatever status or error libre passes
  // when it ends the session.
  if (!call->sdp || !call->sdp->Decode(msg->mb, false) || !call->sdp->HasCommonCodec()) {
    call->owner->Log("SIP: call " + std::to_string(call->id) + " has no common codec in the answer");
    call->no_common_codec = true;
    return EPROTO;  // libre ends the session
  }
  call->answered = true;
  tmr_cancel(&call->no_answer);
  call->owner->StartMedia(*call);
  return 0;
}

void SipNetwork::OnEstablished(const sip_msg* msg, void* arg) {
  (void)msg;
  auto* call = static_cast<Call*>(arg);
  tmr_cancel(&call->no_answer);
  call->connected = true;
  call->owner->StartMedia(*call);
  // media is never null here, because Place and Invite keep a Call only when RtpMedia::Listen gave
  // one.
  call->owner->sink_->Connected(call->id, call->media->CoderNumber(), call->media->Peer());
}

// A re-INVITE: the far end moves its media.
int SipNetwork::OnOffer(mbuf** answer, const sip_msg* msg, void* arg) {
  auto* call = static_cast<Call*>(arg);
  if (!call->sdp || !call->sdp->Decode(msg->mb, true) || !call->sdp->HasCommonCodec()) return EPROTO;
  RePtr<mbuf> encoded = call->sdp->Encode(false);
  if (!encoded) return ENOMEM;
  *answer = encoded.release();
  call->owner->StartMedia(*call);
  return 0;
}

void SipNetwork::OnClose(int err, const sip_msg* msg, void* arg) {
  auto* call = static_cast<Call*>(arg);
  // Set by OnAnswer, no_common_codec overrides the reason CloseReason would derive.
  int reason = call->no_common_codec ? kClearedNoCodec : CloseReason(err, msg, call->connected);
  call->owner->Log("SIP: call " + std::to_string(call->id) + " cleared, reason " + std::to_string(reason));
  call->owner->EndCall(*call, reason);
}

// In.

void SipNetwork::OnInvite(const sip_msg* msg, void* arg) { static_cast<SipNetwork*>(arg)->Invite(*msg); }

void SipNetwork::Invite(const sip_msg& msg) {
  IpCallIdentity identity;
  // Each identity field is unescaped and capped at kMaxIdentityText before the board sees it.
  identity.request_user = UnescapeUriUser(Text(msg.uri.user), kMaxIdentityText);
  identity.from_user = UnescapeUriUser(Text(msg.from.uri.user), kMaxIdentityText);
  identity.display = UnquoteDisplay(Text(msg.from.dname), kMaxIdentityText);
  if (const sip_hdr* uui = sip_msg_xhdr(&msg, "User-to-User"))
    identity.uui = DecodeUui(Text(uui->val), kMaxIdentityText);

  std::uint32_t id = NextId();
  // An INVITE without a body carries no offer. Our 200 then carries the offer instead, and
  // DoAnswer picks that path.
  bool has_offer = mbuf_get_left(msg.mb) > 0;
  auto media = RtpMedia::Listen(local_, *sink_, id);
  // Coder::kAny offers both G.711 laws, since the board has not chosen a coder yet.
  auto sdp = media ? SdpCodec::Create(media->Local(), Coder::kAny) : std::nullopt;
  if (!sdp) {
    sip_treply(nullptr, stack_.get(), &msg, 500, "Server Internal Error");
    return;
  }
  if (has_offer && (!sdp->Decode(msg.mb, true) || !sdp->HasCommonCodec())) {
    Log("SIP: INVITE from " + Bounded(identity.from_user, 80) + " has no common codec");
    sip_treply(nullptr, stack_.get(), &msg, 488, "Not Acceptable Here");
    return;
  }
  auto call = std::make_unique<Call>();
  call->owner = this;
  call->id = id;
  call->media = std::move(media);
  call->sdp = std::move(sdp);
  // When the sink finds no free channel, the reply is 486, and the media and SDP built above are
  // released on return.
  std::optional<int> channel = sink_->IncomingCall(id, identity);
  if (!channel) {
    sip_treply(nullptr, stack_.get(), &msg, 486, "Busy Here");
    return;
  }
  std::string contact_user = "ch" + std::to_string(*channel + 1);
  sipsess* session = nullptr;
  // Accepting sends 180 Ringing at once; the 200 waits for the board's DoAnswer.
  int err = sipsess_accept(&session, sessions_.get(), &msg, 180, "Ringing", contact_user.c_str(), kSdpType,
                           nullptr, nullptr, nullptr, false, &SipNetwork::OnOffer, &SipNetwork::OnAnswer,
                           &SipNetwork::OnEstablished, &SipNetwork::OnInfo, nullptr, &SipNetwork::OnClose,
                           call.get(), "%s", kAllow);
  if (err != 0) {
    sip_treply(nullptr, stack_.get(), &msg, 500, "Server Internal Error");
    sink_->Cleared(id, kClearedTransport);
    return;
  }
  call->session.reset(session);
  Log("SIP: call " + std::to_string(id) + " offered to channel " + std::to_string(*channel + 1) + " from '" +
      Bounded(identity.from_user, 80) + "'");
  calls_[id] = std::move(call);
}

void SipNetwork::DoAnswer(std::uint32_t id, Coder coder) {
  Call* call = Find(id);
  if (call == nullptr || call->outgoing || call->answered) return;
  LogCoderFallback(options_.log, id, coder);
  // Choice has a value only if the INVITE's offer was decoded. Then we answer with one narrowed
  // codec; otherwise we send our own offer and the far end's answer arrives in OnAnswer.
  bool offered = call->sdp->Choice().has_value();
  if (offered) call->sdp->NarrowTo(coder);
  RePtr<mbuf> description = call->sdp->Encode(!offered);
  if (!description || sipsess_answer(call->session.get(), 200, "OK", description.get(), "%s", kAllow) != 0) {
    Log("SIP: call " + std::to_string(id) + " answer failed");
    EndCall(*call, kClearedTransport);
    return;
  }
  call->answered = true;
  StartMedia(*call);
}

void SipNetwork::DoReject(std::uint32_t id, int status) {
  Call* call = Find(id);
  // Only an unanswered incoming call can be rejected. The reason phrase is "Decline" whatever the
  // status, and the board is not told Cleared because it asked.
  if (call == nullptr || call->outgoing || call->answered) return;
  sipsess_reject(call->session.get(), static_cast<std::uint16_t>(status), "Decline", nullptr);
  EndCall(*call, std::nullopt);
}

void SipNetwork::DoHangUp(std::uint32_t id) {
  Call* call = Find(id);
  if (call == nullptr) return;
  // An incoming call that was never answered cannot be ended with BYE, so it is declined with 603.
  if (!call->outgoing && !call->answered) return DoReject(id, 603);
  EndCall(*call, std::nullopt);  // the session's release sends BYE or CANCEL
}

void SipNetwork::DoSendCommand(std::uint32_t id, const std::string& text) {
  Call* call = Find(id);
  if (call == nullptr || !call->connected) return;
  // The text is cut to kMaxCommandText. The buffer is rewound so that libre sends it from its
  // first byte.
  std::string bounded = text.substr(0, kMaxCommandText);
  RePtr<mbuf> body(mbuf_alloc(bounded.size() + 1));
  if (!body) return;
  mbuf_write_mem(body.get(), reinterpret_cast<const std::uint8_t*>(bounded.data()), bounded.size());
  mbuf_set_pos(body.get(), 0);
  if (sipsess_info(call->session.get(), kCommandType, body.get(), nullptr, nullptr) != 0)
    Log("SIP: call " + std::to_string(id) + " INFO failed");
}

void SipNetwork::OnInfo(struct sip* stack, const sip_msg* msg, void* arg) {
  auto* call = static_cast<Call*>(arg);
  // The INFO is acknowledged before its body is read, so a body that yields nothing still gets
  // 200.
  sip_reply(stack, msg, 200, "OK");
  std::string body(reinterpret_cast<const char*>(mbuf_buf(msg->mb)),
                   std::min(mbuf_get_left(msg->mb), kMaxCommandText));
  if (msg_ctype_cmp(&msg->ctyp, "application", "dtmf-relay")) {
    // "Signal=5\r\nDuration=160": one digit.
    auto at = body.find("Signal=");
    // The guard needs at least one character after "Signal=": for "Signal=5\r\n" that is '5'. Only
    // that single character is passed to DigitEvent, and a character it does not map is dropped.
    if (at != std::string::npos && at + 7 < body.size())
      if (auto code = DigitEvent(body[at + 7])) call->owner->sink_->DigitReceived(call->id, *EventDigit(*code));
    return;
  }
  // Any content type other than dtmf-relay, text/plain included, goes to the board as command
  // text.
  call->owner->sink_->CommandReceived(call->id, Bounded(body, kMaxCommandText));
}

}  // namespace dlgsim::sip

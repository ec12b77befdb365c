// SDP offer and answer for one call.
#include "runtimes/dialogic/src/sip/sdp_codec.h"

#include <cstring>
#include <string>

namespace dlgsim::sip {

namespace {
constexpr const char* kEventFormat = "telephone-event";
}  // namespace

const char* CoderLaw(Coder coder) {
  switch (coder) {
    case Coder::kPcmu: return "PCMU";
    case Coder::kPcma: return "PCMA";
    default: return nullptr;
  }
}

std::optional<SdpCodec> SdpCodec::Create(const sa& laddr, Coder coder) {
  SdpCodec codec;
  sdp_session* session = nullptr;
  if (sdp_session_alloc(&session, &laddr) != 0) return std::nullopt;
  codec.session_.reset(session);
  if (sdp_media_add(&codec.media_, session, "audio", sa_port(&laddr), "RTP/AVP") != 0)
    return std::nullopt;
  const char* law = CoderLaw(coder);
  if (law == nullptr || std::strcmp(law, "PCMU") == 0) {
    if (sdp_format_add(&codec.pcmu_, codec.media_, false, "0", "PCMU", 8000, 1, nullptr, nullptr,
                       nullptr, false, nullptr) != 0)
      return std::nullopt;
  }
  if (law == nullptr || std::strcmp(law, "PCMA") == 0) {
    if (sdp_format_add(&codec.pcma_, codec.media_, false, "8", "PCMA", 8000, 1, nullptr, nullptr,
                       nullptr, false, nullptr) != 0)
      return std::nullopt;
  }
  if (sdp_format_add(nullptr, codec.media_, false, "101", kEventFormat, 8000, 1, nullptr, nullptr,
                     nullptr, false, "0-15") != 0)
    return std::nullopt;
  return codec;
}

// The audio line's static G.711 payload types may come without an rtpmap (RFC 3551
// defines them); libre matches formats by name only, so the missing rtpmap lines are
// added after the audio line.
std::string WithStaticRtpmaps(std::string body) {
  auto line = body.find("m=audio ");
  if (line == std::string::npos) return body;
  auto end = body.find('\n', line);
  if (end == std::string::npos) return body;
  std::string formats(1, ' ');
  formats.append(body, line, end - line);
  if (!formats.empty() && formats.back() == '\r') formats.pop_back();
  formats += " ";
  std::string added;
  if (formats.find(" 0 ") != std::string::npos && body.find("a=rtpmap:0 ") == std::string::npos)
    added += "a=rtpmap:0 PCMU/8000\r\n";
  if (formats.find(" 8 ") != std::string::npos && body.find("a=rtpmap:8 ") == std::string::npos)
    added += "a=rtpmap:8 PCMA/8000\r\n";
  body.insert(end + 1, added);
  return body;
}

bool SdpCodec::Decode(mbuf* remote, bool is_offer) {
  if (remote == nullptr) return false;
  // A copy: the message's body stays as it came (an offer is read twice).
  std::string body = WithStaticRtpmaps(
      std::string(reinterpret_cast<const char*>(mbuf_buf(remote)), mbuf_get_left(remote)));
  RePtr<mbuf> copy(mbuf_alloc(body.size() + 1));
  if (!copy) return false;
  mbuf_write_mem(copy.get(), reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
  mbuf_set_pos(copy.get(), 0);
  return sdp_decode(session_.get(), copy.get(), is_offer) == 0;
}

bool SdpCodec::HasCommonCodec() const {
  return sdp_media_rformat(media_, "PCMU") != nullptr || sdp_media_rformat(media_, "PCMA") != nullptr;
}

void SdpCodec::NarrowTo(Coder coder) {
  const char* law = CoderLaw(coder);
  if (law == nullptr || sdp_media_rformat(media_, law) == nullptr) {
    // Keep the first common codec in the far end's order.
    auto first = Choice();
    if (!first) return;
    law = first->codec == "PCMU" ? "PCMU" : "PCMA";
  }
  // A format's release takes it out of the media's list.
  if (std::strcmp(law, "PCMU") == 0 && pcma_ != nullptr) pcma_ = static_cast<sdp_format*>(mem_deref(pcma_));
  if (std::strcmp(law, "PCMA") == 0 && pcmu_ != nullptr) pcmu_ = static_cast<sdp_format*>(mem_deref(pcmu_));
}

RePtr<mbuf> SdpCodec::Encode(bool as_offer) const {
  mbuf* encoded = nullptr;
  if (sdp_encode(&encoded, session_.get(), as_offer) != 0) return nullptr;
  return RePtr<mbuf>(encoded);
}

std::optional<MediaChoice> SdpCodec::Choice() const {
  const sdp_format* format = nullptr;
  // The far end's order decides between the codecs both have.
  for (le* entry = list_head(sdp_media_format_lst(media_, false)); entry != nullptr; entry = entry->next) {
    auto* candidate = static_cast<const sdp_format*>(entry->data);
    if (candidate->name == nullptr || candidate->srate != 8000) continue;
    bool ours = (pcmu_ != nullptr && strcasecmp(candidate->name, "PCMU") == 0) ||
                (pcma_ != nullptr && strcasecmp(candidate->name, "PCMA") == 0);
    if (ours) {
      format = candidate;
      break;
    }
  }
  if (format == nullptr) return std::nullopt;
  MediaChoice choice;
  choice.codec = strcasecmp(format->name, "PCMU") == 0 ? "PCMU" : "PCMA";
  choice.payload_type = format->pt;
  if (const sdp_format* event = sdp_media_rformat(media_, kEventFormat)) choice.event_type = event->pt;
  choice.remote = *sdp_media_raddr(media_);
  return choice;
}

}  // namespace dlgsim::sip

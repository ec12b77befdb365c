// SDP offer and answer for one call: G.711 (PCMU, PCMA) and telephone-event on one
// audio stream, and the choice of the codec both ends share.
#pragma once

#include "runtimes/dialogic/src/sip/libre.h"

#include <cstdint>
#include <optional>
#include <string>

#include "runtimes/dialogic/src/sip/re_ptr.h"
#include "runtimes/dialogic/src/sip/sip_network.h"

namespace dlgsim::sip {

struct MediaChoice {
  std::string codec;     // "PCMU" or "PCMA"
  int payload_type = 0;  // as the far end numbers it
  int event_type = -1;   // telephone-event's payload type, -1 when not shared
  sa remote{};           // where to send RTP
};

class SdpCodec {
 public:
  // A session offering what coder asks for (both G.711 laws for any other coder), with
  // the RTP address laddr. Nothing when libre cannot build it.
  static std::optional<SdpCodec> Create(const sa& laddr, Coder coder);

  // The remote offer or answer. False when it cannot be parsed.
  [[nodiscard]] bool Decode(mbuf* remote, bool is_offer);
  // True when the remote side has a codec in common with ours.
  [[nodiscard]] bool HasCommonCodec() const;
  // Keeps only the codec coder asks for, when the remote side has it; with any other
  // coder, or when it is not offered, the first common one stays.
  void NarrowTo(Coder coder);
  // Our offer or answer; nullptr when encoding fails.
  RePtr<mbuf> Encode(bool as_offer) const;
  // The agreed codec, once the remote side's description is known.
  std::optional<MediaChoice> Choice() const;

 private:
  RePtr<sdp_session> session_;
  sdp_media* media_ = nullptr;  // owned by the session
  sdp_format* pcmu_ = nullptr;
  sdp_format* pcma_ = nullptr;
};

// The law coder asks for: "PCMU", "PCMA", or nullptr for either. G.723.1 and GSM are
// carried as G.711 (either law).
const char* CoderLaw(Coder coder);

}  // namespace dlgsim::sip

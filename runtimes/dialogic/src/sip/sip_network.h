// The IP board's network side over SIP and RTP, on the process's libre thread.
//
// Calls out: a transport address "TA:host[:port]:1720" becomes an INVITE to
// sip:<called user, or "s">@host:<port, else the call port>; the caller id, display and
// user-to-user text travel in the From user, its display name and a User-to-User header
// (hex encoded). 180 or 183 reports alerting, 2xx connected, a failure clears with the
// SIP status as reason; no answer within the no-answer time cancels (reason 408).
// Calls in: the board picks the channel (a numeric request user may name one); a
// refusal answers 486. CANCEL clears with 487, BYE with 0; a hang-up sends BYE
// (CANCEL before an answer, 603 for an offered call), a rejection 603. What the board
// asked for itself (hang-up, rejection) is not reported back.
// Media: PCMU or PCMA as the coder asks (either for "any"; G.723.1 and GSM are carried
// as G.711 and logged); an offer without either answers 488, an answer without either
// ends the call with 488. 20 ms frames paced by the wall clock; RFC 4733 telephone
// events both ways; SIP INFO bodies (text/plain, at most 256 characters) carry
// non-standard commands both ways; an INFO of application/dtmf-relay is a digit.
// Received identities are cut to 255 characters, control characters dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "runtimes/dialogic/src/ip_network.h"

namespace dlgsim::sip {

// The coder a channel asks for: the board's coder type numbers.
enum class Coder : int { kAny = -1, kG7231 = 0, kGsm = 1, kPcmu = 2, kPcma = 3 };

// Reasons a call clears with besides a far end's SIP status.
constexpr int kClearedByBye = 0;
constexpr int kClearedByCancel = 487;
constexpr int kClearedNoAnswer = 408;
constexpr int kClearedTransport = 503;
constexpr int kClearedNoCodec = 488;

// Longest texts handed to the board: INFO bodies, and identities of an incoming call.
constexpr std::size_t kMaxCommandText = 256;
constexpr std::size_t kMaxIdentityText = 255;

struct SipOptions {
  std::uint16_t call_port = 5060;  // port of a transport address without one
  std::uint32_t no_answer_ms = 60000;
  std::function<void(const std::string&)> log;  // lines for the board's log
};

std::unique_ptr<IpNetwork> CreateSipNetwork(SipOptions options);

}  // namespace dlgsim::sip

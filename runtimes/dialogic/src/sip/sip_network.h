// The IP board's network side: a SIP user agent with RTP media, on the process's libre
// thread, serving the board's channels.
//
// Calls out: a transport address "TA:host[:port]:1720" becomes an INVITE to
// sip:<called user, or "s">@host:<port, else the call port>; the caller id, display and
// user-to-user text travel in the From user, its display name and a User-to-User header
// (hex encoded). 180 reports alerting, 2xx connected, a failure clears with the SIP
// status as reason; no answer within the no-answer time cancels (reason 408).
// Calls in: the board picks the channel (a numeric request user names one); a refusal
// answers 486. CANCEL and BYE clear (reasons 487 and 0); a hang-up sends BYE (CANCEL
// before an answer), a rejection 603.
// Media: PCMU or PCMA as the coder asks (either for "any"; G.723.1 and GSM are
// carried as G.711), no common codec answers 488; 20 ms frames paced by the wall
// clock; RFC 4733 telephone events both ways; SIP INFO bodies carry non-standard
// commands both ways.
//
// Every BoardEvents call runs on the libre thread; the SipNetwork methods may be called
// from any thread and return once the request is queued (Start and the destructor wait).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace dlgsim::sip {

// Samples per 20 ms frame of 8 kHz audio.
constexpr std::size_t kFrameSamples = 160;

// The coder a channel asks for: the board's coder type numbers.
enum class Coder : int { kAny = -1, kG7231 = 0, kGsm = 1, kPcmu = 2, kPcma = 3 };

// Reasons a call clears with besides a SIP status.
constexpr int kClearedByBye = 0;
constexpr int kClearedByCancel = 487;
constexpr int kClearedNoAnswer = 408;
constexpr int kClearedTransport = 503;
constexpr int kClearedNoCodec = 488;

struct IncomingCall {
  std::string request_user;  // the request URI's user part
  std::string from_user;     // the caller id
  std::string display;       // the From display name
  std::string uui;           // the User-to-User header, decoded
};

struct OutgoingCall {
  std::string transport_address;  // "TA:host[:port]:1720"
  std::string caller_id;
  std::string display;
  std::string uui;
  std::string called_user;  // empty: "s"
  Coder coder = Coder::kAny;
};

// What the board hears from its network side.
class BoardEvents {
 public:
  virtual ~BoardEvents() = default;
  // A call is offered: the channel (0-based) that rings, or -1 to refuse it.
  virtual int OnIncomingCall(const IncomingCall& call) = 0;
  virtual void OnAlerting(int channel) = 0;
  virtual void OnConnected(int channel) = 0;
  virtual void OnCleared(int channel, int reason) = 0;
  // An RFC 4733 event: one of 0-9 * # A-D.
  virtual void OnDigit(int channel, char digit) = 0;
  // A SIP INFO body (at most kMaxCommandText characters).
  virtual void OnCommand(int channel, const std::string& text) = 0;
  // The channel's next 20 ms to send (what its listen slot carries).
  virtual void PullAudio(int channel, std::span<std::int16_t, kFrameSamples> frame) = 0;
  // 20 ms heard from the far end (for the channel's transmit slot).
  virtual void PushAudio(int channel, std::span<const std::int16_t, kFrameSamples> frame) = 0;
};

struct NetworkConfig {
  std::string sip_address = "127.0.0.1:5070";  // where the SIP stack listens (UDP)
  std::uint16_t call_port = 5060;              // port of a transport address without one
  int channels = 0;
  std::uint32_t no_answer_ms = 60000;
  std::function<void(const std::string&)> log;  // a line for the board's log
};

class SipNetwork {
 public:
  // Starts the SIP stack; nullptr (with the reason logged) when the address is bad or
  // taken or libre cannot start.
  static std::unique_ptr<SipNetwork> Start(const NetworkConfig& config, BoardEvents& board);
  ~SipNetwork();  // ends every call and closes the stack
  SipNetwork(const SipNetwork&) = delete;
  SipNetwork& operator=(const SipNetwork&) = delete;

  // Each false return means the request was refused at once (bad channel, malformed
  // address, a call already on the channel); later failures arrive as OnCleared.
  bool MakeCall(int channel, const OutgoingCall& call);
  bool Answer(int channel, Coder coder);
  bool Reject(int channel, int sip_status = 603);
  bool HangUp(int channel);
  // DTMF characters (0-9 * # A-D, case-insensitive) go as telephone events; others
  // are skipped.
  bool SendDigits(int channel, const std::string& digits);
  bool SendCommand(int channel, const std::string& text);

  // Media counters of a channel's call, for status lines.
  struct MediaCounters {
    std::uint64_t sent = 0, received = 0, dropped = 0;
    std::string codec;  // "PCMU", "PCMA" or empty
    std::string peer;   // the far end's RTP address
  };
  MediaCounters Counters(int channel) const;

  class Impl;

 private:
  explicit SipNetwork(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Longest texts handed across: INFO bodies, and identities of an incoming call.
constexpr std::size_t kMaxCommandText = 256;
constexpr std::size_t kMaxIdentityText = 255;

}  // namespace dlgsim::sip

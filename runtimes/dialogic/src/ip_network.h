// The network side of the simulated IP board: what carries its channels' calls, their
// signalling and their audio to and from the outside. The board owns one per IP board
// and talks to it through IpNetwork; the network reports back through IpBoardSink.
//
// Threads: IpNetwork's calls come from the board with the runtime's lock held and must
// not block on the network (they queue work for the network's own thread). IpBoardSink's
// calls come from the network's thread without the board's lock; the board takes it.
//
// Audio is 20 ms frames of 8 kHz 16-bit linear samples (160 samples). The network pulls
// what a channel transmits (what the channel hears on the bus slot it listens to) and
// pushes what it hears from the far end (it goes out on the channel's transmit slot).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace dlgsim {

inline constexpr int kIpFrameSamples = 160;  // 20 ms at 8 kHz

// The call's identity, as the signalling carries it.
struct IpCallIdentity {
  std::string request_user;  // called user (request URI user)
  std::string from_user;     // caller id
  std::string display;       // caller's display name
  std::string uui;           // user-to-user information
};

// An outgoing call.
struct IpOutgoingCall {
  int channel = 0;                // the board's channel, from 0
  std::string transport_address;  // "TA:host[:port]:1720"
  std::string caller_id;
  std::string display;
  std::string uui;
  std::string called_user;  // empty: none given
  int coder = 0;            // coder preference: 0 G.723.1, 1 GSM, 2 mu-law, 3 A-law, -1 any
};

// What the network tells the board. Every call runs on the network's thread.
class IpBoardSink {
 public:
  virtual ~IpBoardSink() = default;
  // A call arrives: the channel it rings (from 0), or nullopt to refuse it (busy).
  virtual std::optional<int> IncomingCall(std::uint32_t call_id, const IpCallIdentity& who) = 0;
  virtual void Alerting(std::uint32_t call_id) = 0;
  // The call is up, with the coder agreed (2 mu-law, 3 A-law) and the far end's
  // address ("host:port") for status.
  virtual void Connected(std::uint32_t call_id, int coder, const std::string& peer) = 0;
  // The call ended; reason: the network's cause (a SIP status, 0 for a normal clear).
  virtual void Cleared(std::uint32_t call_id, int reason) = 0;
  virtual void DigitReceived(std::uint32_t call_id, char digit) = 0;
  virtual void CommandReceived(std::uint32_t call_id, const std::string& text) = 0;
  // Audio: the channel's transmitted frame to send (false: nothing to send, silence),
  // and a frame heard from the far end.
  virtual bool PullFrame(std::uint32_t call_id, std::span<std::int16_t, kIpFrameSamples> frame) = 0;
  virtual void PushFrame(std::uint32_t call_id, std::span<const std::int16_t, kIpFrameSamples> frame) = 0;
};

// Packet counters of a call's media, for status.
struct IpMediaCounters {
  std::uint64_t packets_sent = 0, packets_received = 0, packets_lost = 0;
  double jitter_ms = 0;
};

// The board's calls on the network. Call ids are the network's, unique per board.
class IpNetwork {
 public:
  virtual ~IpNetwork() = default;
  // Starts listening on "host:port" (the board-set file's Sip=); false on failure.
  virtual bool Start(const std::string& address, IpBoardSink* sink) = 0;
  // Ends every call and stops; no sink call follows its return.
  virtual void Stop() = 0;

  // Places a call; its id, or 0 when it cannot be started.
  virtual std::uint32_t MakeCall(const IpOutgoingCall& call) = 0;
  virtual void Answer(std::uint32_t call_id, int coder) = 0;
  virtual void Reject(std::uint32_t call_id, int reason) = 0;
  virtual void HangUp(std::uint32_t call_id) = 0;
  // DTMF digits as RFC 4733 events, and a command text as a SIP INFO body.
  virtual void SendDigits(std::uint32_t call_id, const std::string& digits) = 0;
  virtual void SendCommand(std::uint32_t call_id, const std::string& text) = 0;
  virtual IpMediaCounters Counters(std::uint32_t call_id) const = 0;
};

// The network side the runtime is built with.
std::unique_ptr<IpNetwork> CreateIpNetwork();

}  // namespace dlgsim

// RFC 4733 telephone events for DTMF: the 4-byte payload, a receiver that reports each
// event once, and a sender that turns queued digits into a packet per 20 ms frame.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string_view>

namespace dlgsim::sip {

// The digit of an event code 0-15 (0-9 * # A-D), or nothing for any other code.
std::optional<char> EventDigit(int code);
// The event code of a DTMF character (case-insensitive), or nothing.
std::optional<int> DigitEvent(char digit);

struct EventPayload {
  int code = 0;
  bool end = false;
  std::uint16_t duration = 0;  // in timestamp units
};
// Nothing when the payload is shorter than an event.
std::optional<EventPayload> DecodeEvent(std::span<const std::uint8_t> payload);

// Reports an event once: its first packet (a new RTP timestamp) tells the digit;
// repeats and end packets of the same event are quiet.
class EventReceiver {
 public:
  std::optional<char> OnPacket(std::uint32_t rtp_timestamp, std::span<const std::uint8_t> payload);

 private:
  std::optional<std::uint32_t> last_event_ts_;
};

// Sends digits one after the other: each lasts kToneFrames frames, its end packet
// is sent three times (as the RFC asks, the end may be lost), then kGapFrames of quiet.
class EventSender {
 public:
  static constexpr int kToneFrames = 5;  // 100 ms
  static constexpr int kGapFrames = 3;
  static constexpr std::size_t kMaxQueued = 256;

  void Queue(std::string_view digits);  // non-DTMF characters skipped
  [[nodiscard]] bool Busy() const { return active_ || !queue_.empty(); }

  struct Packet {
    std::array<std::uint8_t, 4> payload{};
    std::uint32_t timestamp = 0;  // the event's start
    bool marker = false;
  };
  // The packet for the frame that starts at timestamp now, if any.
  std::optional<Packet> NextFrame(std::uint32_t now);

 private:
  std::deque<int> queue_;
  bool active_ = false;
  int code_ = 0;
  int frame_ = 0;  // frames sent of the current event
  int gap_ = 0;    // quiet frames still to wait
  std::uint32_t start_ = 0;
};

}  // namespace dlgsim::sip

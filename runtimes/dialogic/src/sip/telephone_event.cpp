// RFC 4733 telephone events for DTMF.
#include "runtimes/dialogic/src/sip/telephone_event.h"

namespace dlgsim::sip {

namespace {
// The position in this string is the event code: '*' is 10, '#' 11, and A-D are 12-15.
constexpr std::string_view kDigits = "0123456789*#ABCD";
// 160 timestamp ticks are one 20 ms frame at 8000 samples per second.
constexpr std::uint16_t kFrameTicks = 160;
constexpr int kEndRepeats = 3;
constexpr std::uint8_t kVolume = 10;  // -10 dBm0
}  // namespace

std::optional<char> EventDigit(int code) {
  if (code < 0 || code >= static_cast<int>(kDigits.size())) return std::nullopt;
  return kDigits[static_cast<std::size_t>(code)];
}

std::optional<int> DigitEvent(char digit) {
  // Only a-d are upper-cased; any other letter is not found and gives nothing.
  if (digit >= 'a' && digit <= 'd') digit = static_cast<char>(digit - 'a' + 'A');
  auto at = kDigits.find(digit);
  if (at == std::string_view::npos) return std::nullopt;
  return static_cast<int>(at);
}

std::optional<EventPayload> DecodeEvent(std::span<const std::uint8_t> payload) {
  // Byte 1's top bit is the end flag, and bytes 2-3 are the duration, big-endian. The volume and
  // any extra bytes are ignored.
  if (payload.size() < 4) return std::nullopt;
  return EventPayload{payload[0], (payload[1] & 0x80) != 0,
                      static_cast<std::uint16_t>(payload[2] << 8 | payload[3])};
}

std::optional<char> EventReceiver::OnPacket(std::uint32_t rtp_timestamp,
                                            std::span<const std::uint8_t> payload) {
  auto event = DecodeEvent(payload);
  if (!event) return std::nullopt;
  // A repeat of the last timestamp is the same event and stays quiet. A payload that fails to
  // decode leaves the remembered timestamp unchanged.
  if (last_event_ts_ == rtp_timestamp) return std::nullopt;
  last_event_ts_ = rtp_timestamp;
  return EventDigit(event->code);
}

void EventSender::Queue(std::string_view digits) {
  for (char c : digits) {
    // Only queued digits count against kMaxQueued; skipped characters do not, and digits past the
    // cap are dropped.
    if (queue_.size() >= kMaxQueued) break;
    if (auto code = DigitEvent(c)) queue_.push_back(*code);
  }
}

std::optional<EventSender::Packet> EventSender::NextFrame(std::uint32_t now) {
  if (!active_) {
    // After an event, kGapFrames calls return nothing before the next digit may start.
    if (gap_ > 0) {
      --gap_;
      return std::nullopt;
    }
    if (queue_.empty()) return std::nullopt;
    code_ = queue_.front();
    queue_.pop_front();
    active_ = true;
    frame_ = 0;
    start_ = now;
  }
  ++frame_;
  // Trace for a digit: frames 1-4 send durations 160 to 640, with the marker on frame 1 only.
  // Frame 5 sends end with 800, and frames 6 and 7 repeat it. At frame 7 (5+3-1) the event ends
  // and three quiet frames follow.
  bool end = frame_ >= kToneFrames;
  // The end packets keep the final duration.
  int frames = frame_ < kToneFrames ? frame_ : kToneFrames;
  auto duration = static_cast<std::uint16_t>(frames * kFrameTicks);
  Packet packet;
  packet.payload = {static_cast<std::uint8_t>(code_),
                    static_cast<std::uint8_t>((end ? 0x80 : 0) | kVolume),
                    static_cast<std::uint8_t>(duration >> 8), static_cast<std::uint8_t>(duration)};
  packet.timestamp = start_;
  packet.marker = frame_ == 1;
  if (frame_ >= kToneFrames + kEndRepeats - 1) {
    active_ = false;
    gap_ = kGapFrames;
  }
  return packet;
}

}  // namespace dlgsim::sip

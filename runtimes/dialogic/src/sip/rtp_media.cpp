// One call's RTP stream.
#include "runtimes/dialogic/src/sip/rtp_media.h"

#include <netinet/in.h>

#include <array>
#include <span>

#include "runtimes/dialogic/src/spandsp.h"

namespace dlgsim::sip {

namespace {
// The range rtp_listen takes the stream's local port from, with RTCP enabled by its true argument.
constexpr std::uint16_t kFirstPort = 20000;
constexpr std::uint16_t kLastPort = 29998;
// Pace owes one frame for every 20 ms of real time since the first Start.
constexpr auto kFrameTime = std::chrono::milliseconds(20);
// After a stall the loop sends at most this many late frames at once and lets the
// rest go: a far end would hear a burst rather than lost time.
constexpr std::uint64_t kMaxCatchUpFrames = 5;
// The longest payload taken: 160 ms of G.711. Anything larger is not a voice frame.
constexpr std::size_t kMaxPayload = 8 * kFrameSamples;
}  // namespace

// The object is built before the socket so that its address can be OnRtp's argument. When
// rtp_listen fails, the null return lets the unique_ptr delete it.
std::unique_ptr<RtpMedia> RtpMedia::Listen(const sa& ip, IpBoardSink& sink, std::uint32_t call_id) {
  std::unique_ptr<RtpMedia> media(new RtpMedia(sink, call_id));
  struct rtp_sock* socket = nullptr;
  if (rtp_listen(&socket, IPPROTO_UDP, &ip, kFirstPort, kLastPort, true, &RtpMedia::OnRtp, nullptr,
                 media.get()) != 0)
    return nullptr;
  media->socket_.reset(socket);
  return media;
}

RtpMedia::~RtpMedia() = default;

const sa& RtpMedia::Local() const { return *rtp_local(socket_.get()); }

// Only the first description starts the clock and RTCP. Later ones replace the remote, codec and
// payload types that SendFrame and Receive read.
void RtpMedia::Start(const MediaChoice& choice) {
  if (choice_) {
    // A new description (a re-INVITE) moves the stream but keeps its clock.
    choice_ = choice;
    return;
  }
  choice_ = choice;
  started_at_ = std::chrono::steady_clock::now();
  rtcp_start(socket_.get(), "qrvlx", &choice_->remote);
}

void RtpMedia::Pace(std::chrono::steady_clock::time_point now) {
  if (!choice_) return;
  // Frames due so far, counting the current 20 ms period. For example, 45 ms after Start gives 45
  // / 20 = 2, plus 1, so 3 frames (0, 20 and 40 ms).
  auto due = static_cast<std::uint64_t>((now - started_at_) / kFrameTime) + 1;
  // After a stall with 12 due and 0 sent, frames_sent_ jumps to 7, so only 5 go out now.
  if (due > frames_sent_ + kMaxCatchUpFrames) frames_sent_ = due - kMaxCatchUpFrames;
  while (frames_sent_ < due) {
    SendFrame();
    ++frames_sent_;
  }
}

void RtpMedia::SendFrame() {
  std::array<std::int16_t, kFrameSamples> frame{};
  // With no audio from the sink, a silent frame keeps the stream and its timestamps running.
  if (!sink_.PullFrame(call_id_, frame)) frame.fill(0);
  RePtr<mbuf> packet(mbuf_alloc(RTP_HEADER_SIZE + kFrameSamples));
  if (!packet) return;
  // The payload is written after room for the header; rtp_send fills that room in front of the
  // position reset below.
  mbuf_set_end(packet.get(), RTP_HEADER_SIZE);
  mbuf_set_pos(packet.get(), RTP_HEADER_SIZE);
  bool mu_law = choice_->codec == "PCMU";
  for (std::int16_t sample : frame) {
    std::uint8_t coded = mu_law ? linear_to_ulaw(sample) : linear_to_alaw(sample);
    mbuf_write_u8(packet.get(), coded);
  }
  mbuf_set_pos(packet.get(), RTP_HEADER_SIZE);
  // The marker bit is set only on the stream's first frame.
  if (rtp_send(socket_.get(), &choice_->remote, false, frames_sent_ == 0,
               static_cast<std::uint8_t>(choice_->payload_type), timestamp_, packet.get()) == 0)
    ++sent_;
  if (choice_->event_type >= 0) {
    // A DTMF event packet, if one is due, follows the audio frame with its own timestamp and
    // marker.
    if (auto event = events_out_.NextFrame(timestamp_)) {
      RePtr<mbuf> message(mbuf_alloc(RTP_HEADER_SIZE + event->payload.size()));
      if (message) {
        mbuf_set_end(message.get(), RTP_HEADER_SIZE);
        mbuf_set_pos(message.get(), RTP_HEADER_SIZE);
        mbuf_write_mem(message.get(), event->payload.data(), event->payload.size());
        mbuf_set_pos(message.get(), RTP_HEADER_SIZE);
        rtp_send(socket_.get(), &choice_->remote, false, event->marker,
                 static_cast<std::uint8_t>(choice_->event_type), event->timestamp, message.get());
      }
    }
  }
  // The timestamp advances one frame of samples even when the send failed.
  timestamp_ += kFrameSamples;
}

void RtpMedia::OnRtp(const sa* src, const rtp_header* header, mbuf* payload, void* arg) {
  static_cast<RtpMedia*>(arg)->Receive(*src, *header, *payload);
}

void RtpMedia::Receive(const sa& src, const rtp_header& header, mbuf& payload) {
  // libre has checked the version, the CSRC list and the extension's length.
  if (!choice_ || !sa_cmp(&src, &choice_->remote, SA_ALL)) {
    ++dropped_;
    return;
  }
  // The first accepted packet fixes the SSRC, and a later change of SSRC is dropped.
  if (remote_ssrc_ && *remote_ssrc_ != header.ssrc) {
    ++dropped_;
    return;
  }
  std::span<const std::uint8_t> data(mbuf_buf(&payload), mbuf_get_left(&payload));
  if (header.pt == choice_->event_type) {
    remote_ssrc_ = header.ssrc;
    ++received_;
    if (auto digit = events_in_.OnPacket(header.ts, data)) sink_.DigitReceived(call_id_, *digit);
    return;
  }
  if (header.pt != choice_->payload_type || data.empty() || data.size() > kMaxPayload) {
    ++dropped_;
    return;
  }
  remote_ssrc_ = header.ssrc;
  ++received_;
  bool mu_law = choice_->codec == "PCMU";
  // Samples gather in heard_ across packets and go to the sink in whole frames. A packet of one
  // and a half frames pushes one frame and keeps half for the next packet.
  for (std::uint8_t coded : data) {
    heard_.push_back(mu_law ? ulaw_to_linear(coded) : alaw_to_linear(coded));
    if (heard_.size() == kFrameSamples) {
      sink_.PushFrame(call_id_, std::span<const std::int16_t, kFrameSamples>(heard_.data(), kFrameSamples));
      heard_.clear();
    }
  }
}

IpMediaCounters RtpMedia::Counters() const {
  IpMediaCounters counters;
  counters.packets_sent = sent_;
  counters.packets_received = received_;
  // Loss and jitter are reported only once an SSRC is known. A negative lost count is shown as
  // zero.
  if (remote_ssrc_) {
    struct rtcp_stats stats{};
    if (rtcp_stats(socket_.get(), *remote_ssrc_, &stats) == 0) {
      counters.packets_lost = stats.rx.lost > 0 ? static_cast<std::uint64_t>(stats.rx.lost) : 0;
      counters.jitter_ms = stats.rx.jit / 1000.0;  // libre gives microseconds
    }
  }
  return counters;
}

int RtpMedia::CoderNumber() const {
  if (!choice_) return 0;
  // 0 before Start.
  return choice_->codec == "PCMU" ? 2 : 3;
}

std::string RtpMedia::Peer() const {
  if (!choice_) return {};
  char address[64] = {};
  sa_ntop(&choice_->remote, address, sizeof address);
  // The result takes the form address:port.
  return std::string(address) + ":" + std::to_string(sa_port(&choice_->remote));
}

}  // namespace dlgsim::sip

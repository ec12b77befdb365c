// One call's RTP stream: G.711 frames out at the wall clock's pace, frames in to the
// board, RFC 4733 events both ways. Packets that do not belong to the call (another
// source address, a second SSRC, an unknown payload type) are counted and dropped.
#pragma once

#include "runtimes/dialogic/src/sip/libre.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtimes/dialogic/src/sip/re_ptr.h"
#include "runtimes/dialogic/src/sip/sdp_codec.h"
#include "runtimes/dialogic/src/ip_network.h"
#include "runtimes/dialogic/src/sip/telephone_event.h"

namespace dlgsim::sip {

constexpr std::size_t kFrameSamples = kIpFrameSamples;

class RtpMedia {
 public:
  // An RTP socket (with RTCP on the next port) on ip; nothing when no port is free.
  static std::unique_ptr<RtpMedia> Listen(const sa& ip, IpBoardSink& sink, std::uint32_t call_id);
  ~RtpMedia();
  RtpMedia(const RtpMedia&) = delete;
  RtpMedia& operator=(const RtpMedia&) = delete;

  [[nodiscard]] const sa& Local() const;
  // Starts sending and accepting media as agreed.
  void Start(const MediaChoice& choice);
  [[nodiscard]] bool Started() const { return choice_.has_value(); }
  // Sends the frames that the wall clock says are due (at most a few at once after a
  // stall, so a late loop never floods the far end).
  void Pace(std::chrono::steady_clock::time_point now);
  void QueueDigits(std::string_view digits) { events_out_.Queue(digits); }

  IpMediaCounters Counters() const;
  // Packets taken for someone else's or malformed and dropped.
  [[nodiscard]] std::uint64_t Dropped() const { return dropped_; }
  // The agreed codec as the board numbers coders (2 mu-law, 3 A-law), 0 before.
  [[nodiscard]] int CoderNumber() const;
  // The far end's RTP address, "host:port".
  [[nodiscard]] std::string Peer() const;

 private:
  RtpMedia(IpBoardSink& sink, std::uint32_t call_id) : sink_(sink), call_id_(call_id) {}
  static void OnRtp(const sa* src, const rtp_header* header, mbuf* payload, void* arg);
  void Receive(const sa& src, const rtp_header& header, mbuf& payload);
  void SendFrame();

  IpBoardSink& sink_;
  std::uint32_t call_id_;
  RePtr<struct rtp_sock> socket_;
  std::optional<MediaChoice> choice_;
  std::chrono::steady_clock::time_point started_at_{};
  std::uint64_t frames_sent_ = 0;
  std::uint32_t timestamp_ = 0;
  std::optional<std::uint32_t> remote_ssrc_;
  std::vector<std::int16_t> heard_;  // decoded samples short of a whole frame
  EventSender events_out_;
  EventReceiver events_in_;
  std::uint64_t sent_ = 0, received_ = 0, dropped_ = 0;
};

}  // namespace dlgsim::sip

// Inside the network side: the SIP stack and the call of each channel, touched only on
// the libre thread.
#pragma once

#include "runtimes/dialogic/src/sip/libre.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtimes/dialogic/src/sip/re_loop.h"
#include "runtimes/dialogic/src/sip/re_ptr.h"
#include "runtimes/dialogic/src/sip/rtp_media.h"
#include "runtimes/dialogic/src/sip/sdp_codec.h"
#include "runtimes/dialogic/src/sip/sip_network.h"

namespace dlgsim::sip {

// A channel's call. The session's release sends what ends it (CANCEL or BYE).
struct Call {
  Call() { tmr_init(&no_answer); }
  ~Call() {
    tmr_cancel(&no_answer);
    session.reset();  // before the media: no handler may reach a half-gone call
  }
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  SipNetwork::Impl* owner = nullptr;
  int channel = 0;
  bool outgoing = false;
  bool alerted = false;
  bool answered = false;   // 200 sent or received
  bool connected = false;  // the dialog is established
  bool no_common_codec = false;
  RePtr<sipsess> session;
  std::optional<SdpCodec> sdp;
  std::unique_ptr<RtpMedia> media;
  tmr no_answer;
};

class SipNetwork::Impl {
 public:
  Impl(const NetworkConfig& config, BoardEvents& board) : config_(config), board_(board) {
    tmr_init(&pacer_);
    calls_.resize(static_cast<std::size_t>(config.channels));
  }
  ~Impl();

  // On the loop thread.
  bool Open();
  void Close();
  bool MakeCall(int channel, const OutgoingCall& call);
  bool Answer(int channel, Coder coder);
  bool Reject(int channel, int status);
  bool HangUp(int channel);
  bool SendDigits(int channel, const std::string& digits);
  bool SendCommand(int channel, const std::string& text);
  MediaCounters Counters(int channel) const;

  const ReLoopShare& Loop() const { return loop_; }
  bool ValidChannel(int channel) const { return channel >= 0 && channel < config_.channels; }

 private:
  void Log(const std::string& line) const;
  Call* CallOf(int channel) const;
  void EndCall(Call& call, std::optional<int> reported_reason);
  void StartMedia(Call& call);
  void PaceAll();

  // libre's handlers; arg is the Impl or the Call.
  static void OnInvite(const sip_msg* msg, void* arg);
  static int OnOffer(mbuf** answer, const sip_msg* msg, void* arg);
  static int OnAnswer(const sip_msg* msg, void* arg);
  static void OnProgress(const sip_msg* msg, void* arg);
  static void OnEstablished(const sip_msg* msg, void* arg);
  static void OnInfo(struct sip* stack, const sip_msg* msg, void* arg);
  static void OnClose(int err, const sip_msg* msg, void* arg);
  static void OnNoAnswer(void* arg);
  static void OnPace(void* arg);

  void Invite(const sip_msg& msg);

  NetworkConfig config_;
  BoardEvents& board_;
  ReLoopShare loop_;
  sa local_{};  // the SIP stack's address; RTP listens on its host
  RePtr<struct sip> stack_;
  RePtr<sipsess_sock> sessions_;
  std::vector<std::unique_ptr<Call>> calls_;
  tmr pacer_;
};

}  // namespace dlgsim::sip

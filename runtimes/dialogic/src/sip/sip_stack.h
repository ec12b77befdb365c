// Inside the network side: the SIP stack and its calls. Everything here but the
// counters' snapshot is touched only on the libre thread.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "runtimes/dialogic/src/sip/libre.h"
#include "runtimes/dialogic/src/sip/re_loop.h"
#include "runtimes/dialogic/src/sip/re_ptr.h"
#include "runtimes/dialogic/src/sip/rtp_media.h"
#include "runtimes/dialogic/src/sip/sdp_codec.h"
#include "runtimes/dialogic/src/sip/sip_network.h"
#include "runtimes/dialogic/src/sip/sip_text.h"

namespace dlgsim::sip {

class SipNetwork;

// One call. The session's release sends what ends it (CANCEL or BYE).
struct Call {
  Call() { tmr_init(&no_answer); }
  ~Call() {
    tmr_cancel(&no_answer);
    session.reset();  // before the media: no handler may reach a half-gone call
  }
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  SipNetwork* owner = nullptr;
  std::uint32_t id = 0;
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

class SipNetwork final : public IpNetwork {
 public:
  explicit SipNetwork(SipOptions options) : options_(std::move(options)) { tmr_init(&pacer_); }
  ~SipNetwork() override;

  bool Start(const std::string& address, IpBoardSink* sink) override;
  void Stop() override;
  std::uint32_t MakeCall(const IpOutgoingCall& call) override;
  void Answer(std::uint32_t call_id, int coder) override;
  void Reject(std::uint32_t call_id, int reason) override;
  void HangUp(std::uint32_t call_id) override;
  void SendDigits(std::uint32_t call_id, const std::string& digits) override;
  void SendCommand(std::uint32_t call_id, const std::string& text) override;
  IpMediaCounters Counters(std::uint32_t call_id) const override;

 private:
  // On the loop thread.
  bool Open(const std::string& address);
  void Close();
  void Place(std::uint32_t id, const IpOutgoingCall& request, const HostPort& target);
  void DoAnswer(std::uint32_t id, Coder coder);
  void DoReject(std::uint32_t id, int status);
  void DoHangUp(std::uint32_t id);
  void DoSendCommand(std::uint32_t id, const std::string& text);
  void Invite(const sip_msg& msg);
  void Log(const std::string& line) const;
  Call* Find(std::uint32_t id) const;
  void EndCall(Call& call, std::optional<int> reported_reason);
  void StartMedia(Call& call);
  void PaceAll();
  std::uint32_t NextId();
  // Runs work on the loop thread unless the network has stopped.
  void Queue(std::function<void()> work);

  // libre's handlers; arg is the network or the call.
  static void OnInvite(const sip_msg* msg, void* arg);
  static int OnOffer(mbuf** answer, const sip_msg* msg, void* arg);
  static int OnAnswer(const sip_msg* msg, void* arg);
  static void OnProgress(const sip_msg* msg, void* arg);
  static void OnEstablished(const sip_msg* msg, void* arg);
  static void OnInfo(struct sip* stack, const sip_msg* msg, void* arg);
  static void OnClose(int err, const sip_msg* msg, void* arg);
  static void OnNoAnswer(void* arg);
  static void OnPace(void* arg);
  static bool OnRequest(const sip_msg* msg, void* arg);

  SipOptions options_;
  IpBoardSink* sink_ = nullptr;
  std::optional<ReLoopShare> loop_;
  std::atomic<bool> running_{false};
  std::atomic<std::uint32_t> last_id_{0};
  sa local_{};  // the SIP stack's address; RTP listens on its host
  RePtr<struct sip> stack_;
  RePtr<sipsess_sock> sessions_;
  RePtr<sip_lsnr> requests_;  // out-of-dialog requests the sessions leave
  std::map<std::uint32_t, std::unique_ptr<Call>> calls_;
  tmr pacer_;

  // Counters as last seen on the loop thread, for readers on other threads.
  mutable std::mutex counters_mutex_;
  std::map<std::uint32_t, IpMediaCounters> counters_;
};

}  // namespace dlgsim::sip

// The IP board's side of its network: the sink the network reports to. Its calls come
// on the network's thread and take the runtime's lock, unless the board has been
// detached (a board-set reset stops the network while holding that lock: a report
// under way then gives up instead of waiting for it).
#pragma once

#include <atomic>
#include <mutex>

#include "runtimes/dialogic/src/dm3.h"

namespace dlgsim {

class IpBoardLink : public IpBoardSink {
 public:
  explicit IpBoardLink(IpBoard& board) : board_(board) {}

  // (Lock held.) Nothing reported from now on reaches the board.
  void Detach() { detached_ = true; }

  std::optional<int> IncomingCall(std::uint32_t call_id, const IpCallIdentity& who) override;
  void Alerting(std::uint32_t call_id) override;
  void Connected(std::uint32_t call_id, int coder, const std::string& peer) override;
  void Cleared(std::uint32_t call_id, int reason) override;
  void DigitReceived(std::uint32_t call_id, char digit) override;
  void CommandReceived(std::uint32_t call_id, const std::string& text) override;
  bool PullFrame(std::uint32_t call_id, std::span<std::int16_t, kIpFrameSamples> frame) override;
  void PushFrame(std::uint32_t call_id, std::span<const std::int16_t, kIpFrameSamples> frame) override;

 private:
  // The runtime's lock and the channel carrying a network call; the lock is not held
  // (and the channel null) once detached.
  struct Locked {
    std::unique_lock<std::mutex> lock;
    IpChannel* channel = nullptr;
  };
  Locked Lock(std::uint32_t network_call);
  IpBoard& board_;
  std::atomic<bool> detached_{false};
};

}  // namespace dlgsim

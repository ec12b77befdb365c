// The board side of the network interface for tests: every event queued for the test's
// thread, a signal to send on each call and what each call heard.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runtimes/dialogic/src/ip_network.h"

namespace sip_test {

struct BoardEvent {
  std::string kind;  // "incoming", "alerting", "connected", "cleared", "digit", "command"
  std::uint32_t call = 0;
  dlgsim::IpCallIdentity who;
  int value = 0;     // coder (connected), reason (cleared)
  std::string text;  // peer (connected), digit, command
};

class BoardHarness : public dlgsim::IpBoardSink {
 public:
  // The channel an offered call rings; nullopt refuses.
  void RingChannel(std::optional<int> channel);
  // What every call sends, from its start, repeated.
  void SetSignal(std::vector<std::int16_t> signal);
  // Waits for the next event of that kind (a generous real-time bound); a default
  // event (kind empty) when none came.
  BoardEvent Wait(const std::string& kind);
  // Every event of that kind that has come so far, without waiting.
  std::vector<BoardEvent> TakeAll(const std::string& kind);
  std::vector<std::int16_t> Heard(std::uint32_t call) const;
  // Waits until the call has heard that many samples; false after the bound.
  bool WaitHeard(std::uint32_t call, std::size_t samples);

  std::optional<int> IncomingCall(std::uint32_t call_id, const dlgsim::IpCallIdentity& who) override;
  void Alerting(std::uint32_t call_id) override;
  void Connected(std::uint32_t call_id, int coder, const std::string& peer) override;
  void Cleared(std::uint32_t call_id, int reason) override;
  void DigitReceived(std::uint32_t call_id, char digit) override;
  void CommandReceived(std::uint32_t call_id, const std::string& text) override;
  bool PullFrame(std::uint32_t call_id, std::span<std::int16_t, dlgsim::kIpFrameSamples> frame) override;
  void PushFrame(std::uint32_t call_id, std::span<const std::int16_t, dlgsim::kIpFrameSamples> frame) override;

 private:
  void Add(BoardEvent event);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<BoardEvent> events_;
  std::optional<int> ring_channel_ = 0;
  std::vector<std::int16_t> signal_;
  std::map<std::uint32_t, std::size_t> sent_;
  std::map<std::uint32_t, std::vector<std::int16_t>> heard_;
};

// Normalised cross-correlation of reference against recorded at the best lag, and the
// level difference there (recorded minus reference, dB).
struct Match {
  double correlation = 0;
  double level_db = 0;
};
Match BestMatch(const std::vector<std::int16_t>& reference, const std::vector<std::int16_t>& recorded);

// 16-bit mono WAVE files.
void WriteWav(const std::filesystem::path& path, const std::vector<std::int16_t>& samples, int rate);
std::vector<std::int16_t> ReadWav(const std::filesystem::path& path);

// A test signal: a few seconds of tones that change every 50 ms (so one lag matches).
std::vector<std::int16_t> TestSignal(std::size_t samples, unsigned seed);

}  // namespace sip_test

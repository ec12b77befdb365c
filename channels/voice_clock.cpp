// The line clock and its replaceable source.
#include "channels/voice_clock.h"

#include <atomic>
#include <chrono>

namespace qrvlx {

namespace {

long long SteadyNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::atomic<VoiceClock> g_clock{&SteadyNowMs};

}  // namespace

void SetVoiceClock(VoiceClock clock) { g_clock.store(clock != nullptr ? clock : &SteadyNowMs); }

long long VoiceNowMs() { return g_clock.load()(); }

}  // namespace qrvlx

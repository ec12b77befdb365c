// GetDigits on the simulated line: waits, pumping the thread's messages (which is
// how the simulator's keys arrive), until enough digits are queued or a limit ends
// the wait, then takes them from the front of the queue.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>

#include "audio/wave_line.h"
#include "channels/scchan.h"
#include "channels/voice_clock.h"
#include "platform/window/window.h"
#include "simulator/line_ops.h"

namespace simulator {

namespace {

std::string g_result;  // the digits the last GetDigits took

// The line clock may run faster than real time: a wait looks again at least this
// often, so it wakes at its deadline on any time scale.
constexpr std::chrono::milliseconds kLookAgain{20};

// Whole seconds of the line clock from `since` to `now` reached `limit`.
bool SecondsPassed(long long since, long long now, int limit) { return limit != 0 && now - since >= limit * 1000LL; }

}  // namespace

Status GetDigits(LineOwner* control, int line, int maxDigits, int maxSecs, int maxSilence, const char* termTones) {
  if (Status st = audio::CheckWaveLine(control, line)) return st;
  g_result.clear();
  if (maxDigits <= 0) return 0;
  std::string& queue = audio::WaveLine().digitQueue;
  std::string terminators = termTones != nullptr ? termTones : "";
  for (char& t : terminators) t = static_cast<char>(std::toupper(static_cast<unsigned char>(t)));
  const qrvlx::ScChan* chan = qrvlx::Chan(line);
  const long long start = qrvlx::VoiceNowMs();

  auto ended = [&] {
    const long long now = qrvlx::VoiceNowMs();
    if (SecondsPassed(start, now, maxSecs)) return true;
    if (SecondsPassed(std::max(start, Link().lastDigitMs), now, maxSilence)) return true;
    if (chan != nullptr &&
        (chan->DxApi.TakeAbortPending(control, line) != 0 || chan->DxApi.IsHangupDetected(control, line) != 0))
      return true;
    return queue.find_first_of(terminators) != std::string::npos;
  };
  // Taking the abort flag clears it, so the verdict is kept once reached.
  bool done = false;
  auto check = [&] {
    if (!done) done = queue.size() >= static_cast<std::size_t>(maxDigits) || ended();
    return done;
  };
  while (!check()) {
    // A quit request ends the wait; the pump has posted it again for the outer loop.
    if (platform::PumpMessagesUntil(check, kLookAgain) == platform::PumpResult::kQuit) break;
  }
  const std::size_t n = std::min(queue.size(), static_cast<std::size_t>(maxDigits));
  g_result = queue.substr(0, n);
  queue.erase(0, n);
  SendQueueText();
  return 0;
}

const char* GetDigitBuffer(LineOwner*, int) { return g_result.c_str(); }

}  // namespace simulator

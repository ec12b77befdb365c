// The "Wave" line's shared state, its line check, busy mark and stop tones.
#include <algorithm>
#include <cctype>
#include <chrono>

#include "audio/sound_card.h"
#include "audio/tone_synth.h"
#include "audio/wave_line_internal.h"
#include "channels/scchan.h"
#include "channels/voice_clock.h"
#include "platform/window/window.h"

namespace audio {

namespace {

// Keeps the Wave line's single shared state and the helpers every play and record uses with it.
// WaveLine returns one function-static state, so the busy flag, stop tones, digit queue and play
// flags are shared by all callers. BusyMark guards the busy flag, ArmStopTones decides from the
// digit queue whether a play ends before it starts, and WaitOnLineClock waits out a tone's off
// time while pumping messages.
constexpr const char* kAnyDigit = "01234567890#*abcdABCD";
constexpr std::size_t kMaxStopTones = 32;
SoundCardHolder g_holder = nullptr;

}  // namespace

WaveLineState& WaveLine() {
  static WaveLineState state;
  return state;
}

// stopSelect 0 stops on nothing, 2 on the caller's digits (at most 32, upper-cased) and any other
// value on every digit. E.g. select 2 with "1#" and '#' in the queue returns true, sets
// stoppedByDigit and clears playStarted; the queue is left as it is.
bool ArmStopTones(int stopSelect, const char* stopTones) {
  WaveLineState& s = WaveLine();
  if (stopSelect == 0) {
    s.stopTones.clear();
  } else if (stopSelect == 2) {
    s.stopTones.assign(stopTones != nullptr ? stopTones : "");
    if (s.stopTones.size() > kMaxStopTones) s.stopTones.resize(kMaxStopTones);
    for (char& c : s.stopTones) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  } else {
    s.stopTones = kAnyDigit;
  }
  s.stopTonesArmed = true;
  s.stoppedByDigit = false;
  const bool queued = std::any_of(s.digitQueue.begin(), s.digitQueue.end(),
                                  [&s](char d) { return s.stopTones.find(d) != std::string::npos; });
  if (queued) {
    s.stoppedByDigit = true;
    s.playStarted = false;
  }
  return queued;
}

qrvlx::Status CheckWaveLine(qrvlx::LineOwner* control, int line) { return wave_line::CheckLine(control, line); }
bool ServesWaveLine(qrvlx::LineOwner* control, int line) { return wave_line::ServesLine(control, line); }

namespace wave_line {

void SetHolder(SoundCardHolder holder) { g_holder = holder; }

bool ServesLine(LineOwner* control, int line) {
  return line == 1 || (line == 0 && control != nullptr && g_holder != nullptr && g_holder() == control);
}

Status CheckLine(LineOwner* control, int line) {
  if (ServesLine(control, line)) return 0;
  return static_cast<Status>(
      qrvlx::ReportError(control, kErrDialetteLine, "Cannot use PhoneLine %d when Dialette active", line));
}

BusyMark::~BusyMark() {
  // Only a mark whose Take succeeded clears the flag, so a failed Take leaves the flag of the mark
  // already holding it set.
  if (held_) WaveLine().busy = false;
}

Status BusyMark::Take(LineOwner* control) {
  if (WaveLine().busy)
    return static_cast<Status>(qrvlx::ReportError(control, kErrDialetteBusy, "Dialette: simulated D/xx channel is busy"));
  WaveLine().busy = true;
  held_ = true;
  return 0;
}

Status PlayRecordBeep(LineOwner* control, int beep) {
  constexpr int kBeepMs[] = {0, 400, 800, 2000};
  // Beep values outside 0 to 3 give no tone; e.g. beep 2 plays 900 Hz for 800 ms.
  const int ms = beep >= 0 && beep < 4 ? kBeepMs[beep] : 0;
  if (ms == 0) return 0;
  const Tone tone{900, 0, 8, 0, ms};
  return static_cast<Status>(WavePlayTones(control, {&tone, 1}, WaveOutDeviceForRate(kToneRate)));
}

bool WaitOnLineClock(LineOwner* control, int line, long long ms) {
  const qrvlx::ScChan* chan = qrvlx::Chan(line);
  auto ended = [&] {
    if (WaveLine().stoppedByDigit) return true;
    if (chan == nullptr) return false;
    return chan->DxApi.IsHangupDetected(control, line) != 0 || chan->DxApi.TakeAbortPending(control, line) != 0;
  };
  const long long deadline = qrvlx::VoiceNowMs() + ms;
  while (true) {
    if (ended()) return true;
    const long long left = deadline - qrvlx::VoiceNowMs();
    if (left <= 0) return false;
    // The line clock may run faster than real time: look again at least every 20 ms.
    const auto slice = std::chrono::milliseconds(std::min<long long>(left, 20));
    // The predicate never ends the pump early, so each call pumps for its whole slice; a quit
    // message ends the wait as if the line had been stopped.
    if (platform::PumpMessagesUntil([] { return false; }, slice) == platform::PumpResult::kQuit) return true;
  }
}

}  // namespace wave_line

}  // namespace audio

// PlayTone: one tone, or a cadence of on and off times, on the line's wave output.
#include <algorithm>

#include "audio/sound_card.h"
#include "channels/scchan.h"
#include "tapi/operations.h"
#include "tapi/state.h"
#include "tapi/waits.h"

namespace qrvlx::tapi {

namespace {

// A range for one tone argument, with separate error numbers for a value that is too low and one
// that is too high.
struct Limit {
  unsigned minError;
  unsigned maxError;
  const char* name;
  int min;
  int max;
};

constexpr Limit kAmp1{20049, 20050, "Amp1", -40, 0};
constexpr Limit kFreq1{20051, 20052, "Freq1", 200, 4000};
constexpr Limit kAmp2{20053, 20054, "Amp2", -40, 0};
constexpr Limit kFreq2{20055, 20056, "Freq2", 200, 4000};
constexpr unsigned kErrRepeatOnTime = 20058;
// Both tones always play at this fixed level: amp1 and amp2 are range-checked but never passed to
// the player.
constexpr int kToneLevel = 8;

// Returns 0 inside [min, max], bounds included. For example, Freq1=100 reports 20051 as
// "Freq1=100, min value is 200".
Status CheckRange(LineOwner* control, int value, const Limit& l) {
  if (value < l.min)
    return static_cast<Status>(ReportError(control, l.minError, "%s=%d, min value is %d", l.name, value, l.min));
  if (value > l.max)
    return static_cast<Status>(ReportError(control, l.maxError, "%s=%d, max value is %d", l.name, value, l.max));
  return 0;
}

}  // namespace

Status PlayTone(LineOwner* control, int line, int amp1, int amp2, int freq1, int freq2, int onTime, int offTime,
                int repeat, int maxSecs, int stopSelect, const char* stopTones) {
  if (Status st = Begin(control, line, "DxTapiPlayTone")) return st;
  if (Status st = CheckRange(control, amp1, kAmp1)) return st;
  if (Status st = CheckRange(control, freq1, kFreq1)) return st;
  // A freq2 of 0 means a single tone: amp2 is not checked, and 0 goes to the player as the second
  // frequency.
  if (freq2 != 0) {
    if (Status st = CheckRange(control, amp2, kAmp2)) return st;
    if (Status st = CheckRange(control, freq2, kFreq2)) return st;
  }
  // A buffered stop digit ends the operation before any sound, with success.
  if (SetStopDigits(stopSelect, stopTones)) return 0;
  const TapiState& t = Tapi();
  if (repeat > 0 && onTime == 0)
    return static_cast<Status>(ReportError(control, kErrRepeatOnTime, "If Repeat > 0 must have OnTime > 0"));
  if (t.WaveOut < 0) return static_cast<Status>(ReportError(control, kErrTapi, "No WAVE output device"));
  const auto device = static_cast<platform::UINT>(t.WaveOut);
  auto play = [&](long long ms) {
    const audio::Tone tone{freq1, freq2, kToneLevel, kToneLevel, static_cast<int>(std::min<long long>(ms, 0x7fffffff))};
    return static_cast<Status>(audio::WavePlayTones(control, {&tone, 1}, device));
  };
  // With no repeat, one tone plays for maxSecs seconds. The product is taken in long long so it
  // cannot overflow int, and play clamps it to the int maximum.
  if (repeat <= 0) return play(static_cast<long long>(maxSecs) * 1000);
  const ScChan* chan = Chan(line);
  for (int i = 0; i < repeat; ++i) {
    // onTime is in tenths of a second, so 5 plays 500 ms. A failing play returns its error at
    // once.
    if (Status st = play(static_cast<long long>(onTime) * 100)) return st;
    // A hang-up or pending abort ends the cadence with success.
    if (chan != nullptr &&
        (chan->DxApi.IsHangupDetected(control, line) != 0 || chan->DxApi.TakeAbortPending(control, line) != 0))
      break;
    // offTime is also in tenths. PumpWait returns false without waiting when offTime exceeds
    // 36000, so the next on time then follows at once.
    if (PumpWait(control, line, offTime)) break;
  }
  return 0;
}

}  // namespace qrvlx::tapi

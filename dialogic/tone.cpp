// PlayTone: one tone for a time, or a cadence of tones with timed pauses.
#include <chrono>
#include <cstdio>
#include <string>

#include "channels/line_checks.h"
#include "channels/line_owner.h"
#include "channels/scchan.h"
#include "channels/term_event.h"
#include "common/log.h"
#include "dialogic/completion.h"
#include "dialogic/dx_runtime.h"
#include "dialogic/term_table.h"
#include "dialogic/tone_sv.h"
#include "platform/window/window.h"

namespace dialogic {

using qrvlx::LineOwner;
using qrvlx::Status;

namespace {

// One code for both a dx_playtone start failure and a failed completion.
constexpr unsigned kErrTone = 20057;

std::string DescribeTone(const TN_GEN& t) {
  char buf[96];
  std::string out;
  if (t.tg_dflag == TN_SINGLE) out += "  tg_dflag=TN_SINGLE\n";
  else if (t.tg_dflag == TN_DUAL) out += "  tg_dflag=TN_DUAL\n";
  else {
    std::snprintf(buf, sizeof buf, "  tg_dflag=%d, unknown value\n", t.tg_dflag);
    out += buf;
  }
  std::snprintf(buf, sizeof buf, "  tg_freq1=%u Hz\n  tg_freq2=%u Hz\n  tg_ampl1=%d dB\n  tg_ampl2=%d dB\n",
                t.tg_freq1, t.tg_freq2, t.tg_ampl1, t.tg_ampl2);
  out += buf;
  if (t.tg_dur == TN_INFINITE) out += "  tg_dur=TN_INFINITE\n";
  else {
    // tg_dur counts 10 ms units: 250 prints as "2.5 s" (250/100 = 2, (250%100)/10 = 5).
    std::snprintf(buf, sizeof buf, "  tg_dur=%d (=%d.%d s)\n", t.tg_dur, t.tg_dur / 100, (t.tg_dur % 100) / 10);
    out += buf;
  }
  return out;
}

// Waits the pause of a cadence; false when an abort or a hang-up ended it early.
bool Pause(LineOwner* control, int line, int tenths) {
  // Pumps messages for up to tenths*100 ms, stopping early when the hang-up flag or a pending
  // abort appears.
  const qrvlx::ScChan& ch = *qrvlx::Chan(line);
  auto stopped = [&] { return ch.HangupDetected.Load() != 0 || ch.AbortPending != 0; };
  // A zero or negative pause skips the wait, but the stop checks below still run.
  if (tenths > 0)
    platform::PumpMessagesUntil(stopped, std::chrono::milliseconds(static_cast<long>(tenths) * 100));
  // The result comes from the DxApi callbacks, not from the flags waited on; a missing callback
  // counts as no stop.
  return !(ch.DxApi.IsHangupDetected != nullptr && ch.DxApi.IsHangupDetected(control, line) != 0) &&
         !(ch.DxApi.TakeAbortPending != nullptr && ch.DxApi.TakeAbortPending(control, line) != 0);
}

}  // namespace

// Checks run in this order: the voice device, asynchronous mode (rejected), Amp1 -40..0 dB, Freq1
// 200..4000 Hz. Amp2 and Freq2 are checked only when Freq2 is nonzero.
Status PlayTone(LineOwner* control, int line, int amp1, int amp2, int freq1, int freq2, int onTime, int offTime,
                int repeat, int maxSecs, int stopSelect, const char* stopTones) {
  qrvlx::CheckedDevice vox;
  if (Status st = qrvlx::CheckVox(control, line, &vox)) return st;
  qrvlx::ScChan& ch = *qrvlx::Chan(line);
  if (ch.AsyncMode != 0)
    return static_cast<Status>(qrvlx::ReportError(control, qrvlx::kErrAsyncMode,
                                                  "PlayTone is not supported in Asynchronous mode. Line = %d", line));
  if (amp1 < -40) return static_cast<Status>(qrvlx::ReportError(control, 20049, "Amp1=%d, min value is %d", amp1, -40));
  if (amp1 > 0) return static_cast<Status>(qrvlx::ReportError(control, 20050, "Amp1=%d, max value is %d", amp1, 0));
  if (freq1 < 200) return static_cast<Status>(qrvlx::ReportError(control, 20051, "Freq1=%d, min value is %d", freq1, 200));
  if (freq1 > 4000) return static_cast<Status>(qrvlx::ReportError(control, 20052, "Freq1=%d, max value is %d", freq1, 4000));
  if (freq2 != 0) {
    if (amp2 < -40) return static_cast<Status>(qrvlx::ReportError(control, 20053, "Amp2=%d, min value is %d", amp2, -40));
    if (amp2 > 0) return static_cast<Status>(qrvlx::ReportError(control, 20054, "Amp2=%d, max value is %d", amp2, 0));
    if (freq2 < 200) return static_cast<Status>(qrvlx::ReportError(control, 20055, "Freq2=%d, min value is %d", freq2, 200));
    if (freq2 > 4000) return static_cast<Status>(qrvlx::ReportError(control, 20056, "Freq2=%d, max value is %d", freq2, 4000));
  }
  // Every tone uses the shared start of the table plus an optional digit-mask entry.
  StartTermTable(line);
  AddDigitMaskEntry(line, stopSelect, stopTones);
  // The control's log level is used when there is a control; otherwise the line's own is used.
  const int log_level = control != nullptr ? control->LogLevel() : ch.LogLevel;
  if (log_level != 0) LogPuts(DescribeTermTable(line).c_str());
  TN_GEN tone{};
  // The duration is maxSecs in 10 ms units: 30 s becomes 3000.
  dx_bldtngen(&tone, static_cast<unsigned short>(freq1), static_cast<unsigned short>(freq2),
              static_cast<short>(amp1), static_cast<short>(amp2), static_cast<short>(maxSecs * 100));
  // With repeat 0, one tone plays for maxSecs and the call waits for it to end; onTime and offTime
  // are ignored.
  if (repeat == 0) {
    if (log_level >= 2) LogPuts(DescribeTone(tone).c_str());
    qrvlx::PrepareTermEvent(control, line);
    if (dx_playtone(vox.handle, &tone, TermTable(line), EV_ASYNC) == -1)
      return ReportStartFailure(control, kErrTone, "dx_playtone", vox.handle, vox.handle);
    return WaitForCompletion(control, line, kErrTone, "dx_playtone");
  }
  // A cadence needs a positive on time; otherwise each tone would have no length.
  if (onTime <= 0)
    return static_cast<Status>(qrvlx::ReportError(control, 20058, "If Repeat!=0 must have OnTime > 0"));
  // The on time counts tenths of a second: onTime 5 gives tg_dur 50, which is 0.5 s.
  tone.tg_dur = static_cast<short>(onTime * 10);
  for (int i = 0; i < repeat; ++i) {
    // A hang-up or an abort before a tone ends the cadence with status 0, not an error.
    if ((ch.DxApi.IsHangupDetected != nullptr && ch.DxApi.IsHangupDetected(control, line) != 0) ||
        (ch.DxApi.TakeAbortPending != nullptr && ch.DxApi.TakeAbortPending(control, line) != 0))
      return 0;
    if (log_level >= 2) LogPuts(DescribeTone(tone).c_str());
    qrvlx::PrepareTermEvent(control, line);
    if (dx_playtone(vox.handle, &tone, TermTable(line), EV_ASYNC) == -1) {
      const long err = ATDV_LASTERR(vox.handle);
      // In the cadence, a start failure is reported here with an empty hint rather than through
      // ReportStartFailure.
      return static_cast<Status>(qrvlx::ReportError(control, kErrTone,
                                                    "Dialogic API error repeat dx_playtone(%d)=%ld '%s'%s",
                                                    vox.handle, err, ATDV_ERRMSGP(vox.handle), ""));
    }
    if (Status st = WaitForCompletion(control, line, kErrTone, "dx_playtone")) return st;
    // A pause also follows the last tone, and a pause cut short ends the cadence with status 0.
    if (!Pause(control, line, offTime)) return 0;
  }
  return 0;
}

}  // namespace dialogic

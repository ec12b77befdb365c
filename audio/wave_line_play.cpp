// The "Wave" back end's plays: VOX file, WAVE file, region list, dialling and tones.
#include <vector>

#include "audio/dtmf_tones.h"
#include "audio/sound_card.h"
#include "audio/vox_format.h"
#include "audio/wave_line_internal.h"
#include "channels/line_file.h"
#include "channels/scchan.h"
#include "common/readprof.h"
#include "phrases/phrase_player.h"

namespace audio::wave_line {

namespace {

// Starts the Wave back end's file plays, dials and tones on an output device chosen by rate: the
// file type's device rate for VOX, 6000 for WAVE and kToneRate for tones. Each play checks the
// line and takes the busy mark, which once taken clears the busy flag on every return. It then
// calls StartsStopped: a queued digit matching the stop tones ends the play with status 0 before
// any sound, otherwise playStarted is set. PlayTone checks amplitudes and frequencies against
// their limits, the second pair only when freq2 is nonzero. With no repeat it plays one tone of
// maxSecs seconds, else it alternates onTime×100 ms tones with offTime×100 ms line-clock waits
// (none above 36000 ms), stopping on a stop digit, hangup or abort.
int DeviceRate(int fileType) { return VoxFormatForFileType(fileType, ::g_Voice.aLawVoxOnWave != 0).deviceRate; }

// A play that a queued stop tone ends before it starts.
bool StartsStopped(int stopSelect, const char* stopTones) {
  if (ArmStopTones(stopSelect, stopTones)) return true;
  WaveLine().playStarted = true;
  return false;
}

}  // namespace

Status PlayFile(LineOwner* control, int line, int fileHandle, int fileType, int stopSelect, const char* stopTones,
                int closeWhenDone) {
  const qrvlx::LineFile owned = closeWhenDone != 0 ? qrvlx::LineFile::Adopt(line, fileHandle) : qrvlx::LineFile();
  Status st = CheckLine(control, line);
  BusyMark busy;
  if (st == 0) st = busy.Take(control);
  if (st == 0 && !StartsStopped(stopSelect, stopTones))
    st = static_cast<Status>(WavePlayVox(control, fileHandle, fileType, WaveOutDeviceForRate(DeviceRate(fileType))));
  return st;
}

Status PlayWave(LineOwner* control, int line, const char* fileName, long /*skipBytes*/, int stopSelect,
                const char* stopTones, int /*closeWhenDone*/) {
  if (Status st = CheckLine(control, line)) return st;
  BusyMark busy;
  if (Status st = busy.Take(control)) return st;
  // The file is opened here, so it is closed here whatever the caller asked.
  const auto file = qrvlx::OpenLineFileOrReport(control, line, fileName, qrvlx::kFileRead | qrvlx::kFileShareRead);
  if (!file) return file.error();
  if (StartsStopped(stopSelect, stopTones)) return 0;
  return static_cast<Status>(WavePlayWave(control, static_cast<int>(file->handle()), WaveOutDeviceForRate(6000)));
}

Status PlayFileList(LineOwner* control, int line, const qrvlx::FileRegion* regions, int voxType, int stopSelect,
                    const char* stopTones) {
  if (Status st = CheckLine(control, line)) return st;
  BusyMark busy;
  if (Status st = busy.Take(control)) return st;
  std::vector<VoxRegion> list;
  for (const qrvlx::FileRegion* r = regions; r != nullptr && r->offset != -1; ++r)
    list.push_back(VoxRegion{r->handle, r->offset, r->length});
  if (!StartsStopped(stopSelect, stopTones))
    (void)WavePlayVoxList(control, list, voxType, WaveOutDeviceForRate(DeviceRate(voxType)));
  return 0;  // a list play that failed has reported its error already
}

Status Dial(LineOwner* control, int line, const char* dialString) {
  if (Status st = CheckLine(control, line)) return st;
  return static_cast<Status>(WavePlayDtmf(control, dialString != nullptr ? dialString : ""));
}

Status DialWithCPA(LineOwner* control, int line, const char* dialString, short* result, short* reason) {
  // The digits go out here; the call result comes from the simulator link's dialog,
  // which fills result and reason when it runs.
  (void)result;
  (void)reason;
  return Dial(control, line, dialString);
}

namespace {

struct Limit {
  unsigned minError;
  unsigned maxError;
  const char* name;
  int min;
  int max;
};

Status CheckRange(LineOwner* control, int value, const Limit& l) {
  if (value < l.min)
    return static_cast<Status>(qrvlx::ReportError(control, l.minError, "%s=%d, min value is %d", l.name, value, l.min));
  if (value > l.max)
    return static_cast<Status>(qrvlx::ReportError(control, l.maxError, "%s=%d, max value is %d", l.name, value, l.max));
  return 0;
}

constexpr Limit kAmp1{20049, 20050, "Amp1", -40, 0};
constexpr Limit kFreq1{20051, 20052, "Freq1", 200, 4000};
constexpr Limit kAmp2{20053, 20054, "Amp2", -40, 0};
constexpr Limit kFreq2{20055, 20056, "Freq2", 200, 4000};
constexpr unsigned kErrRepeatOnTime = 20058;
constexpr long long kMaxOffWaitMs = 36000;

}  // namespace

Status PlayTone(LineOwner* control, int line, int amp1, int amp2, int freq1, int freq2, int onTime, int offTime,
                int repeat, int maxSecs, int stopSelect, const char* stopTones) {
  if (Status st = CheckLine(control, line)) return st;
  if (Status st = CheckRange(control, amp1, kAmp1)) return st;
  if (Status st = CheckRange(control, freq1, kFreq1)) return st;
  if (freq2 != 0) {
    if (Status st = CheckRange(control, amp2, kAmp2)) return st;
    if (Status st = CheckRange(control, freq2, kFreq2)) return st;
  }
  if (repeat > 0 && onTime == 0)
    return static_cast<Status>(qrvlx::ReportError(control, kErrRepeatOnTime, "If Repeat > 0 must have OnTime > 0"));
  BusyMark busy;
  if (Status st = busy.Take(control)) return st;
  if (StartsStopped(stopSelect, stopTones)) return 0;
  // The dB amplitudes only pass the check; the pair plays at half scale each.
  const platform::UINT device = WaveOutDeviceForRate(kToneRate);
  auto play = [&](long long ms) {
    const Tone tone{freq1, freq2, 8, freq2 != 0 ? 8 : 0, static_cast<int>(std::min<long long>(ms, 0x7fffffff))};
    return static_cast<Status>(WavePlayTones(control, {&tone, 1}, device));
  };
  if (repeat <= 0) return play(static_cast<long long>(maxSecs) * 1000);
  const qrvlx::ScChan* chan = qrvlx::Chan(line);
  for (int i = 0; i < repeat; ++i) {
    if (Status st = play(static_cast<long long>(onTime) * 100)) return st;
    if (WaveLine().stoppedByDigit) break;
    if (chan != nullptr && (chan->DxApi.IsHangupDetected(control, line) != 0 ||
                            chan->DxApi.TakeAbortPending(control, line) != 0))
      break;
    const long long off = static_cast<long long>(offTime) * 100;
    if (off > 0 && off <= kMaxOffWaitMs && WaitOnLineClock(control, line, off)) break;
  }
  return 0;
}

}  // namespace audio::wave_line

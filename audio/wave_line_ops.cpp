// The "Wave" back end's small operations (abort, the settings, the line-only checks,
// the device handles) and the hand-over of every operation to the table.
#include "audio/sound_card.h"
#include "audio/wave_line_internal.h"
#include "channels/scchan.h"
#include "common/log.h"

namespace audio::wave_line {

namespace {

// Hands the Wave back end's operations to the shared table and supplies its small ones.
// ProvideWaveOperations stores the holder that the line-0 check depends on, then points each entry
// at a function here or in the play and record files, with one line-check function serving five
// entries. Operations that act on the line or the device check the line first, so a line the back
// end does not serve gets its error before any device is touched. The others ignore the line and
// return a constant or a flag of the shared line state.
constexpr unsigned kErrInvalidLine = 20061;

Status Abort(LineOwner* control, int line) {
  if (Status st = CheckLine(control, line)) return st;
  // The flag is set before the device stops, so a tone loop or line-clock wait that polls
  // TakeAbortPending sees the abort; a line with no channel only stops the device.
  if (qrvlx::ScChan* chan = qrvlx::Chan(line)) chan->AbortPending = 1;
  WaveStop();
  return 0;
}

Status LineOnly(LineOwner* control, int line) { return CheckLine(control, line); }
Status LineOnlyWith(LineOwner* control, int line, int) { return CheckLine(control, line); }

int HasSpeedVolume(LineOwner*, int) { return 1; }
// Reads a flag set when a play passes its stop-tone check and cleared when a queued stop digit
// ends the play before it starts.
int PlayReachedEnd(LineOwner*, int) { return WaveLine().playStarted ? 1 : 0; }
int PlayStoppedByDigit(LineOwner*, int) { return WaveLine().stoppedByDigit ? 1 : 0; }

Status SetPlaySpeed(LineOwner* control, int line, int speed) {
  if (Status st = CheckLine(control, line)) return st;
  LogPrintf("@P PlaySpeed(%d, %d)\n", line, speed);
  WaveSetSpeed(speed);
  return 0;
}

Status SetPlayVolume(LineOwner* control, int line, int volume) {
  if (Status st = CheckLine(control, line)) return st;
  LogPrintf("@P PlayVolume(%d, %d)\n", line, volume);
  WaveSetVolume(volume);
  return 0;
}

Status SetRingsBeforeAnswer(LineOwner*, int, int) { return 0; }
int PollTermEvent(LineOwner*, int) { return 0; }
Status PrepareTermEvent(LineOwner*, int) { return 0; }
Status SetSVDigits(LineOwner*, int, const char*) { return 0; }

long GetHandle(LineOwner* control, int line, long handleType) {
  if (!ServesLine(control, line)) {
    qrvlx::ReportError(control, kErrInvalidLine, "GetHandle:Invalid PhoneLine=%d", line);
    return -1;
  }
  // Type 22 gives the output device and type 21 the input device, each as chosen for a rate of
  // 6000; any other type is logged and gives -1.
  switch (handleType) {
    case 22:
      return static_cast<int>(WaveOutDeviceForRate(6000));
    case 21:
      return static_cast<int>(WaveInDeviceForRate(6000));
    default:
      LogPrintf("@F Quorvl/Wave:GetHandle(%ld) unknown type for Dialette.\n", handleType);
      return -1;
  }
}

}  // namespace

}  // namespace audio::wave_line

namespace audio {

void ProvideWaveOperations(SoundCardHolder holder) {
  using namespace wave_line;
  SetHolder(holder);
  qrvlx::DxApi api{};
  api.Name = qrvlx::kWaveApiName;
  api.PlayFile = &PlayFile;
  api.PlayWave = &PlayWave;
  api.PlayFileList = &PlayFileList;
  api.RecordFile = &RecordFile;
  api.RecordWave = &RecordWave;
  api.Abort = &Abort;
  api.Dial = &Dial;
  api.DialWithCPA = &DialWithCPA;
  api.MFDisable = &LineOnly;
  api.MFEnable = &LineOnly;
  api.ResetSV = &LineOnly;
  api.ClearSV = &LineOnly;
  api.HasSpeedVolume = &HasSpeedVolume;
  api.PlayReachedEnd = &PlayReachedEnd;
  api.PlayStoppedByDigit = &PlayStoppedByDigit;
  api.Wink = &LineOnly;
  api.PlayTone = &PlayTone;
  api.SetPlaySpeed = &SetPlaySpeed;
  api.SetPlayVolume = &SetPlayVolume;
  api.EnableAudioEvents = &LineOnlyWith;
  api.SetRingsBeforeAnswer = &SetRingsBeforeAnswer;
  api.PollTermEvent = &PollTermEvent;
  api.PrepareTermEvent = &PrepareTermEvent;
  api.SetSVDigits = &SetSVDigits;
  api.GetHandle = &GetHandle;
  qrvlx::ProvideOperations(api);
}

}  // namespace audio

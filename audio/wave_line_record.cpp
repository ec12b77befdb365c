// The "Wave" back end's records: VOX into an open file and WAVE into a new one, each
// after the record beep.
#include "audio/sound_card.h"
#include "audio/vox_format.h"
#include "audio/wave_format.h"
#include "audio/wave_line_internal.h"
#include "channels/file_layer.h"
#include "common/readprof.h"

namespace audio::wave_line {

namespace {

constexpr unsigned kErrCreate = 20044;
// A maximum of 0 seconds records for this long.
constexpr int kUnlimitedSecs = 9999;

int Seconds(int maxSecs) { return maxSecs == 0 ? kUnlimitedSecs : maxSecs; }

}  // namespace

Status RecordFile(LineOwner* control, int line, int fileHandle, int maxSecs, int /*maxSilence*/, int beep,
                  int fileType, int stopSelect, const char* stopTones, int closeWhenDone) {
  Status st = CheckLine(control, line);
  BusyMark busy;
  if (st == 0) st = busy.Take(control);
  if (st == 0 && !ArmStopTones(stopSelect, stopTones)) {
    st = PlayRecordBeep(control, beep);
    const int rate = VoxFormatForFileType(fileType, ::g_Voice.aLawVoxOnWave != 0).deviceRate;
    if (st == 0)
      st = static_cast<Status>(WaveRecordVox(control, fileHandle, fileType, Seconds(maxSecs), WaveInDeviceForRate(rate)));
  }
  if (closeWhenDone != 0) qrvlx::LineFileClose(line, fileHandle);
  return st;
}

Status RecordWave(LineOwner* control, int line, int beep, int maxSecs, int /*maxSilence*/, long /*length*/,
                  const char* fileName, int fileType, int stopSelect, const char* stopTones, int /*closeWhenDone*/) {
  if (Status st = CheckLine(control, line)) return st;
  BusyMark busy;
  if (Status st = busy.Take(control)) return st;
  if (ArmStopTones(stopSelect, stopTones)) return 0;
  if (Status st = PlayRecordBeep(control, beep)) return st;
  const long fd = qrvlx::LineFileCreate(line, fileName, qrvlx::kFileReadWrite);
  if (fd < 0)
    return static_cast<Status>(qrvlx::ReportError(control, kErrCreate, "FileName=\"%s\", CREATE error %s", fileName,
                                                  FileErrorText(fd).c_str()));
  Status st = 0;
  const auto spec = WaveBackEndRecordSpec(fileType);
  if (!spec) {
    st = static_cast<Status>(
        qrvlx::ReportError(control, static_cast<unsigned>(spec.error().code), "%s", spec.error().text.c_str()));
  } else {
    st = static_cast<Status>(WaveRecordWave(control, static_cast<int>(fd), Seconds(maxSecs),
                                            WaveInDeviceForRate(static_cast<int>(spec->rate)), spec->tag, spec->rate));
  }
  // Created here, so closed here.
  qrvlx::LineFileClose(line, fd);
  return st;
}

}  // namespace audio::wave_line

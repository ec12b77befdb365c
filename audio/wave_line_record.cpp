// The "Wave" back end's records: VOX into an open file and WAVE into a new one, each
// after the record beep.
#include "audio/sound_card.h"
#include "audio/vox_format.h"
#include "audio/wave_format.h"
#include "audio/wave_line_internal.h"
#include "channels/file_errors.h"
#include "channels/line_file.h"
#include "common/readprof.h"

namespace audio::wave_line {

namespace {

// Records from the input device after the record beep, either into a caller's open file as VOX or
// into a file created here as WAVE. Both check the line, take the busy mark and arm the stop
// tones, and a matching queued digit ends the record with status 0 before the beep. The input
// device is chosen for the VOX file type's rate or the WAVE record spec's rate, and a maximum of 0
// seconds becomes 9999.
constexpr unsigned kErrCreate = 20044;
// A maximum of 0 seconds records for this long.
constexpr int kUnlimitedSecs = 9999;

int Seconds(int maxSecs) { return maxSecs == 0 ? kUnlimitedSecs : maxSecs; }

}  // namespace

Status RecordFile(LineOwner* control, int line, int fileHandle, int maxSecs, int /*maxSilence*/, int beep,
                  int fileType, int stopSelect, const char* stopTones, int closeWhenDone) {
  // Built before any check, so with closeWhenDone set the handle is adopted even when the line
  // check or the busy mark fails.
  const qrvlx::LineFile owned = closeWhenDone != 0 ? qrvlx::LineFile::Adopt(line, fileHandle) : qrvlx::LineFile();
  Status st = CheckLine(control, line);
  BusyMark busy;
  if (st == 0) st = busy.Take(control);
  if (st == 0 && !ArmStopTones(stopSelect, stopTones)) {
    st = PlayRecordBeep(control, beep);
    const int rate = VoxFormatForFileType(fileType, ::g_Voice.aLawVoxOnWave != 0).deviceRate;
    if (st == 0)
      st = static_cast<Status>(WaveRecordVox(control, fileHandle, fileType, Seconds(maxSecs), WaveInDeviceForRate(rate)));
  }
  return st;
}

Status RecordWave(LineOwner* control, int line, int beep, int maxSecs, int /*maxSilence*/, long /*length*/,
                  const char* fileName, int fileType, int stopSelect, const char* stopTones, int /*closeWhenDone*/) {
  if (Status st = CheckLine(control, line)) return st;
  BusyMark busy;
  if (Status st = busy.Take(control)) return st;
  if (ArmStopTones(stopSelect, stopTones)) return 0;
  if (Status st = PlayRecordBeep(control, beep)) return st;
  // Created here, so closed here.
  const auto file = qrvlx::LineFile::Create(line, fileName, qrvlx::kFileReadWrite);
  if (!file)
    return static_cast<Status>(qrvlx::ReportError(control, kErrCreate, "FileName=\"%s\", CREATE error %s", fileName,
                                                  qrvlx::FileErrorText(file.error()).c_str()));
  // The spec supplies the WAVE tag and rate for fileType; a type it rejects is reported with the
  // code and text the lookup returns.
  const auto spec = WaveBackEndRecordSpec(fileType);
  if (!spec)
    return static_cast<Status>(
        qrvlx::ReportError(control, static_cast<unsigned>(spec.error().code), "%s", spec.error().text.c_str()));
  return static_cast<Status>(WaveRecordWave(control, static_cast<int>(file->handle()), Seconds(maxSecs),
                                            WaveInDeviceForRate(static_cast<int>(spec->rate)), spec->tag, spec->rate));
}

}  // namespace audio::wave_line

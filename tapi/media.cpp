// Play and record on the line's wave devices through the sound-card engine, and the
// stop digits that end them.
#include <vector>

#include "audio/sound_card.h"
#include "audio/wave_format.h"
#include "channels/file_errors.h"
#include "channels/line_file.h"
#include "common/log.h"
#include "tapi/names.h"
#include "tapi/operations.h"
#include "tapi/state.h"
#include "tapi/waits.h"

namespace qrvlx::tapi {

namespace {

// The stop digits used when stopSelect is neither 0 nor 2.
constexpr const char* kAnyDigit = "01234567890#*abcdABCD";
// The status reported when RecordWave cannot create its file.
constexpr unsigned kErrCreate = 20044;
// The recording limit in seconds used when the caller passes maxSecs 0.
constexpr int kUnlimitedSecs = 9999;
// The beep argument is a count of these units; beep 2 gives 2 × 300 = 600 ms.
constexpr int kBeepUnitMs = 300;
constexpr int kBeepFrequency = 900;

// File types 0 to 3 take the VOX play and record paths. Any other type is treated as WAVE.
bool IsVoxType(int fileType) { return fileType >= 0 && fileType <= 3; }
// Turns the caller's limit into seconds: 0 gives 9999, and 30 stays 30.
int Seconds(int maxSecs) { return maxSecs == 0 ? kUnlimitedSecs : maxSecs; }

Status NoWaveOut(LineOwner* control) {
  return static_cast<Status>(ReportError(control, kErrTapi, "No WAVE output device"));
}

Status NoWaveIn(LineOwner* control) {
  return static_cast<Status>(ReportError(control, kErrTapi, "No WAVE input device"));
}

platform::UINT Device(std::int32_t id) { return static_cast<platform::UINT>(id); }

// The record beep: a tone the line generates, else 900 Hz played on the wave output.
Status Beep(LineOwner* control, int beep) {
  TapiState& t = Tapi();
  // The same length is sent to lineGenerateTone and used as the fallback tone's duration; beep 1
  // gives 300 ms.
  const int ms = beep * kBeepUnitMs;
  const std::int32_t r = lineGenerateTone(t.CurrhCall, LINETONEMODE_BEEP, static_cast<std::uint32_t>(ms), 0, nullptr);
  // When the line accepts the tone, the result is whatever GenerateWait returns once the tone is
  // done.
  if (r >= 0) return GenerateWait();
  DebugOutputf("lineGenTone() = 0x%lx '%s'\n", static_cast<unsigned long>(static_cast<std::uint32_t>(r)),
               TapiErrorName(r).c_str());
  // With no wave output, a refused line tone is skipped silently and the caller goes on to record.
  if (t.WaveOut < 0) return 0;
  const audio::Tone tone{kBeepFrequency, 0, 2, 0, ms};
  return static_cast<Status>(audio::WavePlayTones(control, {&tone, 1}, Device(t.WaveOut)));
}

// The WAVE format of a recorded file type, or the error reported.
std::expected<audio::WaveRecordSpec, Status> RecordSpec(LineOwner* control, int fileType) {
  // The format comes from the sound-card back end. A file type it does not know is reported
  // together with its number.
  const auto spec = audio::WaveBackEndRecordSpec(fileType);
  if (spec) return *spec;
  return std::unexpected(
      static_cast<Status>(ReportError(control, kErrTapi, "Invalid VoxFileType=%d", fileType)));
}

}  // namespace

// stopSelect 0 empties StopDigits. A value of 2 takes stopTones (null counts as empty) cut to
// kMaxStopDigits characters. Any other value takes kAnyDigit. The function returns true when
// DigitBuffer already holds a stop digit, and callers then return 0 without playing or recording.
// With no stop digits it always returns false.
bool SetStopDigits(int stopSelect, const char* stopTones) {
  TapiState& t = Tapi();
  if (stopSelect == 0)
    t.StopDigits.clear();
  else if (stopSelect == 2)
    t.StopDigits = std::string(stopTones != nullptr ? stopTones : "").substr(0, kMaxStopDigits);
  else
    t.StopDigits = kAnyDigit;
  return t.DigitBuffer.find_first_of(t.StopDigits) != std::string::npos;
}

Status PlayFile(LineOwner* control, int line, int fileHandle, int fileType, int stopSelect, const char* stopTones,
                int closeWhenDone) {
  // When closeWhenDone is set, the handle goes to a LineFile that lives until the function
  // returns. It is created before the line check, so even the early returns are covered.
  const LineFile owned = closeWhenDone != 0 ? LineFile::Adopt(line, fileHandle) : LineFile();
  if (Status st = Begin(control, line, "DxTapiPlayFile")) return st;
  const TapiState& t = Tapi();
  // The output device is checked before the stop digits, so a missing device is reported even when
  // a stop digit is already waiting.
  if (t.WaveOut < 0) return NoWaveOut(control);
  if (SetStopDigits(stopSelect, stopTones)) return 0;
  // VOX data needs its file type passed to the engine. WAVE files are played with no type
  // argument.
  if (IsVoxType(fileType))
    return static_cast<Status>(audio::WavePlayVox(control, fileHandle, fileType, Device(t.WaveOut)));
  return static_cast<Status>(audio::WavePlayWave(control, fileHandle, Device(t.WaveOut)));
}

Status PlayWave(LineOwner* control, int line, const char* fileName, long /*skipBytes*/, int stopSelect,
                const char* stopTones, int /*closeWhenDone*/) {
  if (Status st = Begin(control, line, "DxTapiPlayWave")) return st;
  const TapiState& t = Tapi();
  if (t.WaveOut < 0) return NoWaveOut(control);
  // Opened here, so closed here whatever the caller asked.
  const auto file = OpenLineFileOrReport(control, line, fileName != nullptr ? fileName : "",
                                         kFileRead | kFileShareRead);
  // The open failure has already been reported, so only its status is returned.
  if (!file) return file.error();
  if (SetStopDigits(stopSelect, stopTones)) return 0;
  // The handle comes from file, which stays open for the whole playback call.
  return static_cast<Status>(audio::WavePlayWave(control, static_cast<int>(file->handle()), Device(t.WaveOut)));
}

Status PlayFileList(LineOwner* control, int line, const FileRegion* regions, int voxType, int stopSelect,
                    const char* stopTones) {
  if (Status st = Begin(control, line, "DxTapiPlayFileList")) return st;
  // Regions are read until an entry with offset -1; a null array gives an empty list. For example,
  // two regions followed by an entry with offset -1 give a list of two.
  std::vector<audio::VoxRegion> list;
  for (const FileRegion* r = regions; r != nullptr && r->offset != -1; ++r)
    list.push_back(audio::VoxRegion{r->handle, r->offset, r->length});
  const TapiState& t = Tapi();
  // Nothing plays if a stop digit is pending or there is no wave output. Unlike PlayFile, the
  // missing device is not reported here.
  if (!SetStopDigits(stopSelect, stopTones) && t.WaveOut >= 0)
    (void)audio::WavePlayVoxList(control, list, voxType, Device(t.WaveOut));
  return 0;  // a list that failed has reported its error already
}

Status RecordFile(LineOwner* control, int line, int fileHandle, int maxSecs, int /*maxSilence*/, int beep, int fileType,
                  int stopSelect, const char* stopTones, int closeWhenDone) {
  // The handle is adopted before any check, as in PlayFile, so early returns are covered as well.
  const LineFile owned = closeWhenDone != 0 ? LineFile::Adopt(line, fileHandle) : LineFile();
  if (Status st = Begin(control, line, "DxTapiRecordFile")) return st;
  const TapiState& t = Tapi();
  if (t.WaveIn < 0) return NoWaveIn(control);
  // The beep sounds before the stop digits are checked, so a pending stop digit still gets the
  // beep and then ends with 0. A failing beep returns its status before any recording starts.
  if (beep != 0)
    if (Status st = Beep(control, beep)) return st;
  if (SetStopDigits(stopSelect, stopTones)) return 0;
  if (IsVoxType(fileType))
    return static_cast<Status>(audio::WaveRecordVox(control, fileHandle, fileType, Seconds(maxSecs), Device(t.WaveIn)));
  // Non-VOX types need the tag and rate from RecordSpec. An unknown type is reported and nothing
  // is recorded.
  const auto spec = RecordSpec(control, fileType);
  if (!spec) return spec.error();
  return static_cast<Status>(
      audio::WaveRecordWave(control, fileHandle, Seconds(maxSecs), Device(t.WaveIn), spec->tag, spec->rate));
}

Status RecordWave(LineOwner* control, int line, int beep, int maxSecs, int /*maxSilence*/, long /*length*/,
                  const char* fileName, int fileType, int stopSelect, const char* stopTones, int /*closeWhenDone*/) {
  if (Status st = Begin(control, line, "DxTapiRecordWave")) return st;
  const TapiState& t = Tapi();
  if (t.WaveIn < 0) return NoWaveIn(control);
  if (beep != 0)
    if (Status st = Beep(control, beep)) return st;
  if (SetStopDigits(stopSelect, stopTones)) return 0;
  const std::string name = fileName != nullptr ? fileName : "";
  // The file is created only after the beep and the stop-digit check. A null fileName is passed as
  // an empty name.
  const auto file = LineFile::Create(line, name, kFileReadWrite);
  if (!file)
    return static_cast<Status>(ReportError(control, kErrCreate, "FileName=\"%s\", CREATE error %s", name.c_str(),
                                           FileErrorText(file.error()).c_str()));
  // The format is looked up only after the file has been created.
  const auto spec = RecordSpec(control, fileType);
  if (!spec) return spec.error();
  return static_cast<Status>(audio::WaveRecordWave(control, static_cast<int>(file->handle()), Seconds(maxSecs),
                                                   Device(t.WaveIn), spec->tag, spec->rate));
}

}  // namespace qrvlx::tapi

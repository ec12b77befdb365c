// The sound-card methods' side of the line control: only the control that selected
// the sound card may play and record on it; the file is opened or created here,
// handed to the sound-card engine and closed afterwards.
#include "audio/sound_card.h"
#include "audio/vox_format.h"
#include "audio/wave_format.h"
#include "channels/dxapi.h"
#include "channels/file_errors.h"
#include "channels/file_layer.h"
#include "channels/line_file.h"
#include "channels/line_owner.h"
#include "linectl/instance.h"
#include "linectl/voice_actions.h"
#include "linectl/voice_args.h"
#include "common/readprof.h"

namespace qrvlx::voice {

namespace {

// The sound card's files go through the operating system (the "Wave" record).
constexpr int kSoundCardLine = 0;
constexpr int kRecordMode = kFileReadWrite | 0x10;

SoundCardEngine g_engine;

// The engine's operations with the devices the sound-card methods use: the device for
// the file type's rate for VOX, for the recording's or the file's rate for WAVE.
int VoxRate(int fileType) { return audio::VoxFormatForFileType(fileType, ::g_Voice.aLawVoxOnWave != 0).deviceRate; }

Status EnginePlayVox(LineOwner* control, long fileHandle, int fileType) {
  return static_cast<Status>(audio::WavePlayVox(control, static_cast<int>(fileHandle), fileType,
                                                audio::WaveOutDeviceForRate(VoxRate(fileType))));
}

Status EnginePlayWave(LineOwner* control, const char* fileName) {
  return static_cast<Status>(audio::WavePlayWave(control, fileName));
}

Status EngineRecordVox(LineOwner* control, long fileHandle, int fileType, int maxSecs) {
  return static_cast<Status>(audio::WaveRecordVox(control, static_cast<int>(fileHandle), fileType, maxSecs,
                                                  audio::WaveInDeviceForRate(VoxRate(fileType))));
}

Status EngineRecordWave(LineOwner* control, const char* fileName, int maxSecs, int fileType) {
  const audio::WaveRecordSpec spec = audio::RecordWaveOnWaveSpec(fileType);
  return static_cast<Status>(audio::WaveRecordWave(control, fileName, maxSecs,
                                                   audio::WaveInDeviceForRate(static_cast<int>(spec.rate)), spec.tag,
                                                   spec.rate));
}

// Releasing the device ends whatever the engine plays or records; its devices close
// with the stream.
Status EngineReleaseDevice(LineOwner*) {
  audio::WaveStop();
  return 0;
}

Status CheckOwner(LineOwner* control) {
  if (control == nullptr || SoundCardOwner() != control)
    return static_cast<Status>(ReportError(control, kErrWaveNotAssigned, "WAVE device not assigned"));
  return 0;
}

}  // namespace

void SetSoundCardEngine(const SoundCardEngine& engine) { g_engine = engine; }

void InstallSoundCardEngine() {
  SetSoundCardEngine({&EnginePlayVox, &EnginePlayWave, &EngineRecordVox, &EngineRecordWave, &EngineReleaseDevice});
}

Status PlayVoxOnWaveAction(LineOwner* control, const std::string& file, int fileType, long skipSecs, long offset) {
  if (Status st = CheckOwner(control)) return st;
  auto opened = OpenLineFileOrReport(control, kSoundCardLine, file, kFileRead | kFileShareReadWrite);
  if (!opened) return opened.error();
  const long skip = skipSecs > 0 ? skipSecs * BytesPerSecond(fileType) : 0;
  (void)opened->Seek(skip + offset, kSeekSet);
  return g_engine.PlayVox != nullptr ? g_engine.PlayVox(control, opened->handle(), fileType)
                                     : NotSupportedError(control, kSoundCardLine);
}

Status PlayWaveOnWaveAction(LineOwner* control, const std::string& file) {
  if (Status st = CheckOwner(control)) return st;
  return g_engine.PlayWave != nullptr ? g_engine.PlayWave(control, file.c_str())
                                      : NotSupportedError(control, kSoundCardLine);
}

Status RecordVoxOnWaveAction(LineOwner* control, const std::string& file, int maxSecs, int fileType) {
  if (Status st = CheckOwner(control)) return st;
  auto created = LineFile::Create(kSoundCardLine, file, kRecordMode);
  if (!created)
    return static_cast<Status>(ReportError(control, kErrCreate, "FileName=\"%s\" CREATE error %s", file.c_str(),
                                           FileErrorText(created.error()).c_str()));
  return g_engine.RecordVox != nullptr ? g_engine.RecordVox(control, created->handle(), fileType, maxSecs)
                                       : NotSupportedError(control, kSoundCardLine);
}

Status RecordWaveOnWaveAction(LineOwner* control, const std::string& file, int maxSecs, int fileType) {
  if (Status st = CheckOwner(control)) return st;
  return g_engine.RecordWave != nullptr ? g_engine.RecordWave(control, file.c_str(), maxSecs, fileType)
                                        : NotSupportedError(control, kSoundCardLine);
}

Status ReleaseWaveDeviceAction(LineOwner* control) {
  return g_engine.ReleaseDevice != nullptr ? g_engine.ReleaseDevice(control)
                                           : NotSupportedError(control, kSoundCardLine);
}

}  // namespace qrvlx::voice

// The voice actions of the line control: the routines behind the voice methods and
// the voice codes of the Action property. Each opens what it needs through the
// line's file layer and reaches the back end through the operation table of the
// line's channel record; errors are reported through the control (recorded and
// raised by the caller's closing check) and their number returned.
#pragma once

#include <string>

#include "channels/dxapi.h"

namespace qrvlx {

class LineOwner;

namespace voice {

inline constexpr unsigned kErrCreate = 20044;
inline constexpr unsigned kErrPhraseTooLong = 20071;
inline constexpr unsigned kErrWaveNotAssigned = 20079;
inline constexpr unsigned kErrCtlDigits = 20002;
inline constexpr unsigned kErrNoSpeedVolume = 20003;

// The operation table in the record of a line ("Undefined" without a record).
[[nodiscard]] const DxApi& LineApi(int line);

// Plays a VOX file from SkipSecs x the type's byte rate + offset bytes.
Status PlayFileAction(LineOwner* control, int line, const std::string& file, int fileType, int stopSelect,
                      const std::string& stopTones, long skipSecs, long offset);
// Plays a VOX file that no digit interrupts, from its start.
Status PlayErrorMsgAction(LineOwner* control, int line, const std::string& file, int fileType);
// Plays a WAVE file from SkipSecs x 8000 bytes.
Status PlayWaveAction(LineOwner* control, int line, const std::string& file, int stopSelect,
                      const std::string& stopTones, long skipSecs);
// Records a VOX file. append 0: a new (emptied) file; -1: at the end of the existing
// file; n > 0: over the existing file from n seconds on.
Status RecordFileAction(LineOwner* control, int line, const std::string& file, int maxSecs, int maxSilence,
                        int beep, int fileType, int stopSelect, const std::string& stopTones, long append);
// Records a new WAVE file, with the beep first when `beep` is not 0.
Status RecordWaveAction(LineOwner* control, int line, const std::string& file, int maxSecs, int maxSilence,
                        int beep, int fileType, int stopSelect, const std::string& stopTones);
// Tones: single tones pass 0 for the second frequency and amplitude, continuous
// tones 0 for the cadence, cadences 0 for maxSecs.
Status PlayToneAction(LineOwner* control, int line, int amp1, int amp2, int freq1, int freq2, int maxSecs,
                      int offTime, int onTime, int repeat, int stopSelect, const std::string& stopTones);
// Collects digits; unless the wait was ended by the application's end (20101)
// `digits` receives the line's digit text.
Status GetDigitsAction(LineOwner* control, int line, int maxDigits, int maxSecs, int maxSilence,
                       const std::string& termTones, std::string* digits);
// Plays a phrase (an empty phrase does nothing).
Status PlayPhraseAction(LineOwner* control, int line, const std::string& phrase, int stopSelect,
                        const std::string& stopTones, int voxFileType);

// Controlled play: the forward, rewind and pause keys of the ten-character control
// digit text move through the file; the speed and volume keys go to the back end.
// `stopSelect` and `stopTones` are the StopToneSelect and StopTones properties,
// which decide whether another digit ends the play.
Status PlayFileCtlAction(LineOwner* control, int line, const std::string& file, int fileType,
                         const std::string& ctlDigits, int stopSelect, const std::string& stopTones);
Status PlayWaveCtlAction(LineOwner* control, int line, const std::string& file, const std::string& ctlDigits);

// The sound-card engine the sound-card methods play and record through; installed
// by the sound-card back end. Without one the methods report "not supported".
struct SoundCardEngine {
  Status (*PlayVox)(LineOwner* control, long fileHandle, int fileType) = nullptr;
  Status (*PlayWave)(LineOwner* control, const char* fileName) = nullptr;
  Status (*RecordVox)(LineOwner* control, long fileHandle, int fileType, int maxSecs) = nullptr;
  Status (*RecordWave)(LineOwner* control, const char* fileName, int maxSecs, int fileType) = nullptr;
  // Closes the wave devices the control has open (ReleaseWaveDevice).
  Status (*ReleaseDevice)(LineOwner* control) = nullptr;
};
void SetSoundCardEngine(const SoundCardEngine& engine);
// Installs the process's sound-card engine (audio/sound_card.h).
void InstallSoundCardEngine();

// Sound-card methods (only for the control that selected the sound card, else
// 20079): the file is opened or created here and closed afterwards.
Status PlayVoxOnWaveAction(LineOwner* control, const std::string& file, int fileType, long skipSecs, long offset);
Status PlayWaveOnWaveAction(LineOwner* control, const std::string& file);
Status RecordVoxOnWaveAction(LineOwner* control, const std::string& file, int maxSecs, int fileType);
Status RecordWaveOnWaveAction(LineOwner* control, const std::string& file, int maxSecs, int fileType);
// The engine's release of the control's wave devices; "not supported" without an engine.
Status ReleaseWaveDeviceAction(LineOwner* control);

}  // namespace voice
}  // namespace qrvlx

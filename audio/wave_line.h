// The "Wave" back end's audio operations: a line served by the sound card (the
// control holding the sound card, on line 0, or line 1 of the line simulator) plays,
// records, dials and plays tones through the sound-card engine.
//
// The simulated line's digit queue, hook, hang-up and call-result dialog are the
// simulator link's; it shares the line state below (busy mark, stop tones, play
// flags, digit queue) with these operations.
#pragma once

#include <string>

#include "channels/dxapi.h"

namespace audio {

inline constexpr unsigned kErrDialetteLine = 20085;
inline constexpr unsigned kErrDialetteBusy = 20086;

// The state of the line the "Wave" table serves (one per process).
struct WaveLineState {
  bool busy = false;            // a play, record or tone operation runs
  std::string stopTones;        // the digits that end the running operation
  bool stopTonesArmed = false;
  bool playStarted = false;     // answered by PlayReachedEnd
  bool stoppedByDigit = false;  // answered by PlayStoppedByDigit
  std::string digitQueue;       // digits received and not yet taken, upper case
};
WaveLineState& WaveLine();

// Arms the stop tones of an operation: selection 0 none, 2 the given text (at most
// 32 characters, upper-cased), any other value every digit. True when a queued
// digit is already one of them: the operation then ends at once, stopped by it.
bool ArmStopTones(int stopSelect, const char* stopTones);

// The line check every operation of the "Wave" table runs first: line 1, or line 0
// for the control holding the sound card; otherwise 20085 reported and returned.
qrvlx::Status CheckWaveLine(qrvlx::LineOwner* control, int line);
[[nodiscard]] bool ServesWaveLine(qrvlx::LineOwner* control, int line);

// The control holding the sound card (linectl's PHONELINE_WAV owner), which may use
// line 0 of the "Wave" table.
using SoundCardHolder = qrvlx::LineOwner* (*)();

// Hands the operations to the "Wave" table.
void ProvideWaveOperations(SoundCardHolder holder);

}  // namespace audio

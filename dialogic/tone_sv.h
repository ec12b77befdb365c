// Tones and cadences, and play speed and volume, on Dialogic lines.
#pragma once

#include "channels/dxapi.h"

namespace dialogic {

// Plays one tone for maxSecs when repeat is 0; otherwise plays repeat tones of onTime tenths, each
// followed by an offTime pause. Synchronous mode only.
qrvlx::Status PlayTone(qrvlx::LineOwner* control, int line, int amp1, int amp2, int freq1, int freq2, int onTime,
                       int offTime, int repeat, int maxSecs, int stopSelect, const char* stopTones);

qrvlx::Status SetPlaySpeed(qrvlx::LineOwner* control, int line, int speed);
qrvlx::Status SetPlayVolume(qrvlx::LineOwner* control, int line, int volume);
qrvlx::Status ResetSV(qrvlx::LineOwner* control, int line);
qrvlx::Status ClearSV(qrvlx::LineOwner* control, int line);
qrvlx::Status SetSVDigits(qrvlx::LineOwner* control, int line, const char* digits);
// Returns 1 for every line.
int HasSpeedVolume(qrvlx::LineOwner* control, int line);

}  // namespace dialogic

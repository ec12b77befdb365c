// What every opening of a voice channel loads onto it: the speed and volume tables,
// the tone templates and call-progress parameters, and DTMF detection.
#pragma once

#include "channels/dxapi.h"

namespace dialogic {

// Runs after the channel is open and its handlers registered; the result is the
// digit-type error, if any (table and tone failures are only shown and logged).
qrvlx::Status SetUpVoiceChannel(qrvlx::LineOwner* control, int line);

}  // namespace dialogic

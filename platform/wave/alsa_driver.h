// The ALSA driver (QRVLX_AUDIO=alsa[:pcm], pcm default "default"): one output and
// one input device on the named ALSA pcm. Each stream runs the pcm in blocking mode
// on its own thread; volume and playback rate are applied to the samples here, so
// any pcm (a card, "null", "file:...") plays them the same way. Capture buffers are
// filled with silence before the pcm writes them, as some pcms ("null") hand them
// back untouched. ALSA's own error printing goes to the debug output. libasound is
// loaded when the first driver is made; without it every open fails as no driver.
#pragma once

#include <memory>
#include <string>

#include "platform/wave/wave_driver.h"

namespace platform::wave_internal {

std::shared_ptr<WaveDriver> MakeAlsaDriver(std::string pcm);
// True when the pcm opens for playback (the choice when QRVLX_AUDIO is unset).
bool AlsaPcmOpens(const std::string& pcm);

}  // namespace platform::wave_internal

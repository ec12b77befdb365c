// The codecs the process installs: looked up by format tag when the mapper opens a
// format no device takes.
#pragma once

#include <optional>

#include "platform/wave/wave.h"

namespace platform::wave_internal {

std::optional<WaveCodec> FindCodec(WORD tag);

}  // namespace platform::wave_internal

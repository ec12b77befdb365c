// The discarding, silence-capturing driver (QRVLX_AUDIO=null).
#pragma once

#include <memory>

#include "platform/wave/wave_driver.h"

namespace platform::wave_internal {

std::shared_ptr<WaveDriver> MakeNullDriver();

}  // namespace platform::wave_internal

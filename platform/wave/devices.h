// The device list: the sound-card driver QRVLX_AUDIO chooses, then the registered
// drivers, their devices numbered in that order.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/wave/wave_driver.h"

namespace platform::wave_internal {

struct DeviceRef {
  std::shared_ptr<WaveDriver> driver;
  std::size_t index = 0;
  WaveDeviceInfo info;
};

// The devices of one direction. The sound-card driver is chosen again when
// QRVLX_AUDIO or QRVLX_ROOT changed since the last choice and `may_rechoose` holds
// (no stream is open), so each machine root sees its own devices.
std::vector<DeviceRef> ListDevices(WaveDirection direction, bool may_rechoose);

// The sound-card driver for a QRVLX_AUDIO value (nullptr for no devices); an
// unknown value is reported on the debug output.
std::shared_ptr<WaveDriver> ChooseSoundDriver(const char* audio);

}  // namespace platform::wave_internal

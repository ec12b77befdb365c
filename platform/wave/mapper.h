// Where an open goes: the device and the format it runs in. A device takes the
// caller's format as it is; the mapper (device WAVE_MAPPER, or a given device with
// WAVE_MAPPED) also converts: another rate of PCM, or an installed codec's format
// decoded to PCM, at the caller's rate when the device takes it, else at the
// nearest rate above it the device takes, else the highest below.
#pragma once

#include <optional>
#include <vector>

#include "platform/wave/devices.h"

namespace platform::wave_internal {

struct OpenPlan {
  DeviceRef device;
  WAVEFORMATEX device_format;
};

// `candidates` in the order they are tried; nullopt when none can take the format.
std::optional<OpenPlan> PlanOpen(WaveDirection direction, const std::vector<DeviceRef>& candidates,
                                 const WAVEFORMATEX& format, bool may_convert);

}  // namespace platform::wave_internal

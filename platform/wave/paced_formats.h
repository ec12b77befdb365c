// What the devices of the file and null drivers take: PCM of 8 or 16 bits, mono or
// stereo, at the rates a sound card of the kind offers.
#pragma once

#include "platform/wave/wave_driver.h"

namespace platform::wave_internal {

bool PacedDeviceAccepts(const WAVEFORMATEX& format);
// Simulated microseconds a device holds `bytes` of the format at playback `rate`
// (16.16 fixed point).
WaveSimTime HeldFor(const WAVEFORMATEX& format, std::size_t bytes, DWORD rate);

}  // namespace platform::wave_internal

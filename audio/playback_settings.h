// The sound card's volume and speed settings (-10..10, 0 normal) as the device's
// volume level and playback rate.
#pragma once

#include <cstdint>

namespace audio {

// Level 0..65535 for one channel: 0 at -10, 32767 at 0, 65535 at 10 (clamped).
[[nodiscard]] std::uint32_t VolumeLevel(int volume);
// The level on both channels, as the device takes it (left low word, right high).
[[nodiscard]] std::uint32_t StereoVolume(int volume);

// Playback rate in 16.16 fixed point: one eighth at -10, normal (0x10000) at 0,
// ten times at 10, in even steps on each side (clamped).
[[nodiscard]] std::uint32_t PlaybackRate(int speed);

}  // namespace audio

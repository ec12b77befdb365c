// Volume and speed arithmetic of the sound card.
#include "audio/playback_settings.h"

#include <algorithm>

namespace audio {

std::uint32_t VolumeLevel(int volume) {
  const int v = std::clamp(volume, -10, 10);
  // Multiplying before dividing truncates once: volume 0 gives 10 * 65535 / 20 = 32767.
  return static_cast<std::uint32_t>((v + 10) * 65535 / 20);
}

std::uint32_t StereoVolume(int volume) {
  const std::uint32_t level = VolumeLevel(volume);
  return level | (level << 16);
}

std::uint32_t PlaybackRate(int speed) {
  const int s = std::clamp(speed, -10, 10);
  // Speed 5 gives 0x10000 + 0x48000 = 0x58000, 5.5 times normal; speed 0 takes the lower branch,
  // which yields exactly 0x10000.
  if (s > 0) return static_cast<std::uint32_t>(0x10000 + s * 0x90000 / 10);
  return static_cast<std::uint32_t>(0x2000 + (s + 10) * (0x10000 - 0x2000) / 10);
}

}  // namespace audio

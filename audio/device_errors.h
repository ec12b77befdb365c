// Texts of the wave-device error codes, quoted in the sound card's open and start
// failures.
#pragma once

#include <cstdint>

namespace audio {

// 1-20 and 32-35; "Unknown error code." for any other.
[[nodiscard]] const char* WaveDeviceErrorText(std::uint32_t code);

}  // namespace audio

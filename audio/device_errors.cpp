// The wave-device error texts by code.
#include "audio/device_errors.h"

#include <array>

namespace audio {

namespace {

// Texts for the general codes 1 to 20, stored from index 0, so code c sits at index c - 1.
constexpr std::array<const char*, 20> kGeneralErrors = {
    "unspecified error",
    "device ID out of range",
    "driver failed enable",
    "device already allocated",
    "device handle is invalid",
    "no device driver present",
    "memory allocation error",
    "function isn't supported",
    "error value out of range",
    "invalid flag passed",
    "invalid parameter passed",
    "handle being used simultaneously on another thread (eg callback)",
    "specified alias not found",
    "bad registry database",
    "registry key not found",
    "registry read error",
    "registry write error",
    "registry delete error",
    "registry value not found",
    "driver does not call DriverCallback",
};

// Texts for the wave-specific codes 32 to 35, found at index code - 32.
constexpr std::array<const char*, 4> kWaveErrors = {
    "Unsupported wave format. Attempted to open the Wave Device with an unsupported waveform-audio format.",
    "Still something playing. The Wave device is still in use.",
    "Header not prepared. An attempt to use an unprepared buffer was invalid.",
    "Device is synchronous. The device is synchronous but waveOutOpen was called without using the "
    "WAVE_ALLOWSYNC flag.",
};

}  // namespace

const char* WaveDeviceErrorText(std::uint32_t code) {
  // Example: code 4 gives index 3, "device already allocated"; code 0 fails the lower bound and
  // falls through to the next test.
  if (code >= 1 && code <= kGeneralErrors.size()) return kGeneralErrors[code - 1];
  // Code 33 gives index 1, "Still something playing..."; codes 21 to 31 and 36 upwards match
  // neither range.
  if (code >= 32 && code < 32 + kWaveErrors.size()) return kWaveErrors[code - 32];
  return "Unknown error code.";
}

}  // namespace audio

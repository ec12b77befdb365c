// Formats and pacing of the file and null drivers.
#include "platform/wave/paced_formats.h"

#include <algorithm>
#include <array>

#include "platform/wave/format.h"

namespace platform::wave_internal {

// Gives the file and null devices one shared format rule: well-formed PCM at seven listed rates.
// HeldFor scales the format's duration by a 16.16 playback rate.
bool PacedDeviceAccepts(const WAVEFORMATEX& format) {
  static constexpr std::array<DWORD, 7> kRates = {6000, 8000, 11025, 16000, 22050, 44100, 48000};
  return IsWellFormedPcm(format) &&
         std::find(kRates.begin(), kRates.end(), format.nSamplesPerSec) != kRates.end();
}

WaveSimTime HeldFor(const WAVEFORMATEX& format, std::size_t bytes, DWORD rate) {
  if (rate == 0) rate = 0x10000;
  // Rate 0 means normal speed; at 0x20000 (double speed) a 1000 us buffer is held 500 us.
  return DurationUs(format, bytes) * 0x10000 / rate;
}

}  // namespace platform::wave_internal

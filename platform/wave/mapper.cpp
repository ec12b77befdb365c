// The mapper's choice of device and device format.
#include "platform/wave/mapper.h"

#include <algorithm>
#include <array>

#include "platform/wave/format.h"

namespace platform::wave_internal {
namespace {

constexpr std::array<DWORD, 9> kStandardRates = {6000, 8000, 11025, 16000, 22050, 32000, 44100, 48000, 96000};

// The rates to try for a caller's rate, best first.
std::vector<DWORD> RatePreference(DWORD rate) {
  std::vector<DWORD> rates{rate};
  for (DWORD r : kStandardRates) {
    if (r > rate) rates.push_back(r);
  }
  for (auto it = kStandardRates.rbegin(); it != kStandardRates.rend(); ++it) {
    if (*it < rate) rates.push_back(*it);
  }
  return rates;
}

std::optional<WAVEFORMATEX> ConvertedFormat(WaveDirection direction, const DeviceRef& device,
                                            const WAVEFORMATEX& format) {
  // Codec data is decoded to 16-bit samples; PCM keeps its sample size if it can.
  const bool pcm = format.wFormatTag == WAVE_FORMAT_PCM;
  const std::array<WORD, 2> bits = pcm && format.wBitsPerSample == 8 ? std::array<WORD, 2>{8, 16}
                                                                     : std::array<WORD, 2>{16, 8};
  for (DWORD rate : RatePreference(format.nSamplesPerSec)) {
    for (WORD b : bits) {
      const WAVEFORMATEX candidate = PcmFormat(rate, format.nChannels, b);
      if (device.driver->Accepts(direction, device.index, candidate)) return candidate;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<OpenPlan> PlanOpen(WaveDirection direction, const std::vector<DeviceRef>& candidates,
                                 const WAVEFORMATEX& format, bool may_convert) {
  if (format.nChannels == 0 || format.nSamplesPerSec == 0 || format.nAvgBytesPerSec == 0 ||
      format.nBlockAlign == 0) {
    return std::nullopt;
  }
  // A device may take a format of its own (a line device its companded data).
  for (const DeviceRef& device : candidates) {
    if (device.driver->Accepts(direction, device.index, format)) return OpenPlan{device, format};
  }
  if (!may_convert || (!IsWellFormedPcm(format) && !IsCodecFormat(format))) return std::nullopt;
  for (const DeviceRef& device : candidates) {
    if (auto device_format = ConvertedFormat(direction, device, format)) return OpenPlan{device, *device_format};
  }
  return std::nullopt;
}

}  // namespace platform::wave_internal

// The null driver: one output that discards what it is given and one input that
// captures silence, both paced like a sound card by the simulated clock.
#include "platform/wave/null_driver.h"

#include <algorithm>

#include "platform/wave/paced_formats.h"

namespace platform::wave_internal {
namespace {

// Supplies a driver with one output and one input device whose streams keep no audio. Playback
// ignores the bytes and reports how long they would sound at the given rate. Capture fills the
// buffer with silence and reports how long capturing it takes. NullDriver accepts the paced
// formats and opens a NullStream for any format it is given. The caller's stream then waits out
// the returned durations against the simulated clock.
class NullStream final : public WaveDeviceStream {
 public:
  explicit NullStream(const WAVEFORMATEX& format) : format_(format) {}
  std::expected<WaveSimTime, MMRESULT> Play(std::span<const std::uint8_t> bytes, DWORD, DWORD rate) override {
    return HeldFor(format_, bytes.size(), rate);
  }
  std::expected<WaveSimTime, MMRESULT> Capture(std::span<std::uint8_t> bytes) override {
    // Silence is the midpoint 0x80 for unsigned 8-bit samples and 0 for signed 16-bit samples.
    std::fill(bytes.begin(), bytes.end(), format_.wBitsPerSample == 8 ? 0x80 : 0x00);
    // Capture has no playback rate, so 0x10000 (1.0 in 16.16) leaves the duration unscaled.
    return HeldFor(format_, bytes.size(), 0x10000);
  }
  // Nothing is buffered, so reset, volume, rate and close have no state to change.
  void Reset(WaveSimTime) override {}
  void VolumeChanged(DWORD, WaveSimTime) override {}
  void RateChanged(DWORD, WaveSimTime) override {}
  void Close(WaveSimTime) override {}

 private:
  WAVEFORMATEX format_;
};

class NullDriver final : public WaveDriver {
 public:
  std::vector<WaveDeviceInfo> Devices(WaveDirection direction) const override {
    if (direction == WaveDirection::kOut) {
      // Both devices report two channels; only the output advertises volume, left-right volume and
      // playback rate support.
      return {{"Null Wave Out", 2, WAVECAPS_VOLUME | WAVECAPS_LRVOLUME | WAVECAPS_PLAYBACKRATE}};
    }
    return {{"Null Wave In", 2, 0}};
  }
  bool Accepts(WaveDirection, std::size_t, const WAVEFORMATEX& format) const override {
    return PacedDeviceAccepts(format);
  }
  std::expected<std::unique_ptr<WaveDeviceStream>, MMRESULT> Open(WaveDirection, std::size_t,
                                                                  const WAVEFORMATEX& format, WaveSimTime) override {
    return std::make_unique<NullStream>(format);
  }
};

}  // namespace

std::shared_ptr<WaveDriver> MakeNullDriver() { return std::make_shared<NullDriver>(); }

}  // namespace platform::wave_internal

// The drivers behind the wave-device service.
//
// A driver offers numbered output and input devices and runs the streams opened on
// them. The service numbers devices in driver order: the sound-card driver that
// QRVLX_AUDIO chooses comes first, then the drivers registered here in registration
// order (a telephony provider adds its line devices this way). The service owns
// everything a caller sees (handles, buffer queues, notifications, format mapping);
// a driver only moves bytes.
//
// A stream's Play, Capture and Close run on the stream's own thread; Reset,
// VolumeChanged and RateChanged on the caller's thread under the service's lock for
// that stream, so never at the same time as each other, but while a Play or Capture
// may be running. A driver keeps whatever it shares between streams safe itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/wave/wave.h"

namespace platform {

enum class WaveDirection { kOut, kIn };

// Simulated time, in microseconds.
using WaveSimTime = std::int64_t;

struct WaveDeviceInfo {
  std::string name;  // the product name (szPname shows its first 31 characters)
  WORD channels = 1;
  DWORD support = 0;  // dwSupport bits of an output device
};

class WaveDeviceStream {
 public:
  virtual ~WaveDeviceStream() = default;
  // Output: takes the bytes, in the format the stream was opened with, at the given
  // volume and playback rate. Answers how long the device holds them in simulated
  // time (a paced device: their duration ÷ rate; the service waits that long, scaled
  // by QRVLX_TIME_SCALE, before it returns the buffer) or 0 for a device whose writes
  // take real time themselves; or the error that ends the stream.
  virtual std::expected<WaveSimTime, MMRESULT> Play(std::span<const std::uint8_t> bytes, DWORD volume,
                                                    DWORD rate) = 0;
  // Input: fills the bytes; answers the simulated time as Play does.
  virtual std::expected<WaveSimTime, MMRESULT> Capture(std::span<std::uint8_t> bytes) = 0;
  // What the caller did, at simulated time `now`.
  virtual void Reset(WaveSimTime now) = 0;
  virtual void VolumeChanged(DWORD volume, WaveSimTime now) = 0;
  virtual void RateChanged(DWORD rate, WaveSimTime now) = 0;
  // The stream ends; called once, on the stream's thread, before the close
  // notification is posted. Errors are the driver's to report.
  virtual void Close(WaveSimTime now) = 0;
};

class WaveDriver {
 public:
  virtual ~WaveDriver() = default;
  virtual std::vector<WaveDeviceInfo> Devices(WaveDirection direction) const = 0;
  // True when device `index` takes the format as it is (the format is well formed).
  virtual bool Accepts(WaveDirection direction, std::size_t index, const WAVEFORMATEX& format) const = 0;
  virtual std::expected<std::unique_ptr<WaveDeviceStream>, MMRESULT> Open(WaveDirection direction,
                                                                          std::size_t index,
                                                                          const WAVEFORMATEX& format,
                                                                          WaveSimTime now) = 0;
};

// Adds a driver's devices after those already there; returns a number for
// UnregisterWaveDriver. Device numbers of drivers registered later move down when
// an earlier one leaves.
int RegisterWaveDriver(std::shared_ptr<WaveDriver> driver);
// Removes the driver; its open streams keep running until closed.
void UnregisterWaveDriver(int registration);

}  // namespace platform

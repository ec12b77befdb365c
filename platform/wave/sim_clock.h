// Simulated time for the paced devices: QRVLX_TIME_SCALE says how many times faster
// than real time it runs, read as the board runtime reads it (a positive number,
// default 1). A very large factor is time without bound: a device then holds a
// buffer for no real time at all.
#pragma once

#include <chrono>
#include <mutex>

#include "platform/wave/wave_driver.h"

namespace platform::wave_internal {

// The factor in force now, at most kMaxTimeScale.
double TimeScaleFromEnvironment();
inline constexpr double kMaxTimeScale = 1e9;

// Real time for `sim` microseconds of simulated time at `scale`.
std::chrono::nanoseconds RealDuration(WaveSimTime sim, double scale);

// The process's simulated clock. It starts at 0 with the first use; a new factor
// takes effect from the moment it is set, so the clock never jumps.
class SimClock {
 public:
  static SimClock& Get();
  WaveSimTime Now();
  void UseScale(double scale);

 private:
  SimClock();
  WaveSimTime NowLocked(std::chrono::steady_clock::time_point real) const;

  std::mutex mutex_;
  double scale_ = 1;
  std::chrono::steady_clock::time_point base_real_;
  WaveSimTime base_sim_ = 0;
};

}  // namespace platform::wave_internal

// The simulated clock of the paced wave devices.
#include "platform/wave/sim_clock.h"

#include <cmath>
#include <cstdlib>

namespace platform::wave_internal {

// Reads the time factor from the environment and keeps one simulated clock that advances at
// steady-clock time multiplied by that factor. UseScale rebases the clock at the moment of each
// change, so NowLocked always extrapolates from the latest base. RealDuration turns a simulated
// span back into real waiting time at a given factor.
double TimeScaleFromEnvironment() {
  if (const char* env = std::getenv("QRVLX_TIME_SCALE"); env != nullptr && *env != '\0') {
    char* end = nullptr;
    const double v = std::strtod(env, &end);
    // Text that is not a number, or a value that is not positive, gives 1; an infinite value or
    // one at or above kMaxTimeScale is capped to kMaxTimeScale.
    if (end != env && v > 0) return std::isfinite(v) && v < kMaxTimeScale ? v : kMaxTimeScale;
  }
  return 1.0;
}

std::chrono::nanoseconds RealDuration(WaveSimTime sim, double scale) {
  if (sim <= 0) return std::chrono::nanoseconds{0};
  // Microseconds to nanoseconds, divided by the factor: 1000 us at scale 4 is 250000 ns.
  return std::chrono::nanoseconds{static_cast<std::int64_t>(static_cast<double>(sim) * 1000.0 / scale)};
}

SimClock& SimClock::Get() {
  static SimClock clock;
  return clock;
}

SimClock::SimClock() : base_real_(std::chrono::steady_clock::now()) {}

WaveSimTime SimClock::NowLocked(std::chrono::steady_clock::time_point real) const {
  const double us = std::chrono::duration<double, std::micro>(real - base_real_).count() * scale_;
  return base_sim_ + static_cast<WaveSimTime>(us);
}

WaveSimTime SimClock::Now() {
  std::lock_guard lock(mutex_);
  return NowLocked(std::chrono::steady_clock::now());
}

void SimClock::UseScale(double scale) {
  std::lock_guard lock(mutex_);
  // An unchanged factor keeps the current base, so repeated opens do not rebase.
  if (scale == scale_) return;
  const auto real = std::chrono::steady_clock::now();
  // Time elapsed at the old factor is folded into base_sim_ before switching, so Now continues
  // without a jump.
  base_sim_ = NowLocked(real);
  base_real_ = real;
  scale_ = scale;
}

}  // namespace platform::wave_internal

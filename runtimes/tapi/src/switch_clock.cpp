// The provider's simulated clock and the thread that runs its timed events.
#include "runtimes/tapi/src/switch_clock.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>

namespace tapisim {
namespace {

// This caps the scale so the real wait computed in Run stays finite. A value of "1e12" or "inf"
// from the environment becomes 1e9.
constexpr double kMaxScale = 1e9;

double ScaleFromEnvironment() {
  if (const char* env = std::getenv("QRVLX_TIME_SCALE"); env != nullptr && *env != '\0') {
    char* end = nullptr;
    const double v = std::strtod(env, &end);
    // Unparsable text, zero, a negative value or NaN (for which v > 0 is false) falls back to the
    // default of 1.0.
    if (end != env && v > 0) return std::isfinite(v) && v < kMaxScale ? v : kMaxScale;
  }
  return 1.0;
}

}  // namespace

SwitchClock::SwitchClock(std::mutex& lock)
    : lock_(lock), scale_(ScaleFromEnvironment()), base_real_(std::chrono::steady_clock::now()) {
  thread_ = std::thread([this] { Run(); });
}

SwitchClock::~SwitchClock() {
  {
    // stopping_ is set under the provider's lock so Run cannot test it and then miss the wakeup.
    // The destructor therefore must not run on a thread that holds that lock.
    std::lock_guard hold(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

SimTime SwitchClock::Now() const {
  std::lock_guard hold(time_mutex_);
  const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - base_real_).count();
  // Simulated time is the base plus the real microseconds since the base, times the scale. At
  // scale 2, 1.5 s of real time after the base adds 3,000,000.
  return base_sim_ + static_cast<SimTime>(us * scale_);
}

bool SwitchClock::SetScale(double factor) {
  if (!(factor > 0) || !std::isfinite(factor)) return false;
  // Now takes time_mutex_ itself, so it is read before the lock is taken. The new base starts at
  // the current simulated time, so the clock does not jump.
  const SimTime now = Now();
  {
    std::lock_guard hold(time_mutex_);
    base_sim_ = now;
    base_real_ = std::chrono::steady_clock::now();
    scale_ = std::min(factor, kMaxScale);
  }
  // This wakes Run so it recomputes its real wait under the new scale.
  wake_.notify_all();
  return true;
}

double SwitchClock::Scale() const {
  std::lock_guard hold(time_mutex_);
  return scale_;
}

void SwitchClock::After(SimTime delay, std::function<void()> event) {
  // The sequence number orders events due at the same time by insertion. A negative delay runs as
  // soon as possible.
  events_.emplace(std::make_pair(Now() + std::max<SimTime>(delay, 0), sequence_++), std::move(event));
  wake_.notify_all();
}

void SwitchClock::Run() {
  std::unique_lock hold(lock_);
  while (!stopping_) {
    if (events_.empty()) {
      wake_.wait(hold);
      continue;
    }
    const SimTime due = events_.begin()->first.first;
    const SimTime now = Now();
    if (due > now) {
      // The remaining simulated microseconds become real nanoseconds. For example, 100,000 µs at
      // scale 10 is 10,000,000 ns, which is 10 ms.
      const auto real = std::chrono::nanoseconds(static_cast<std::int64_t>(static_cast<double>(due - now) * 1000.0 / Scale()));
      wake_.wait_for(hold, real);
      continue;
    }
    // The event is moved out and erased before it runs, so an event that calls After does not find
    // itself still at the front of the map.
    auto event = std::move(events_.begin()->second);
    events_.erase(events_.begin());
    event();
  }
}

}  // namespace tapisim

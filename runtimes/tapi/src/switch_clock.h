// The provider's simulated clock and its timed events: the switch's rings, call
// progress, digits and generation complete at simulated times. QRVLX_TIME_SCALE says
// how many simulated seconds pass per real second (default 1); the far end's SCALE
// changes it from that moment on, so the clock never jumps.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace tapisim {

// Simulated time in microseconds.
using SimTime = std::int64_t;
inline constexpr SimTime kMillisecond = 1000;
inline constexpr SimTime kSecond = 1000 * kMillisecond;

class SwitchClock {
 public:
  // `lock` is the provider's lock: events run holding it.
  explicit SwitchClock(std::mutex& lock);
  ~SwitchClock();
  SwitchClock(const SwitchClock&) = delete;
  SwitchClock& operator=(const SwitchClock&) = delete;

  // Any thread, with or without the provider's lock.
  SimTime Now() const;
  double Scale() const;
  // False for a factor that is not positive and finite.
  bool SetScale(double factor);
  // Callers hold the provider's lock. Runs `event` `delay` from now on the clock's thread, holding the lock.
  void After(SimTime delay, std::function<void()> event);

 private:
  void Run();

  std::mutex& lock_;
  std::condition_variable wake_;
  mutable std::mutex time_mutex_;  // the base and the factor below
  double scale_ = 1;
  std::chrono::steady_clock::time_point base_real_;
  SimTime base_sim_ = 0;
  std::uint64_t sequence_ = 0;
  std::map<std::pair<SimTime, std::uint64_t>, std::function<void()>> events_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace tapisim

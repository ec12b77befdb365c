// The simulator's timed event list: what happened on the line, newest last, each
// with the seconds since the simulator started.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>

namespace dialette {

struct Event {
  double seconds = 0;
  std::string text;
};

// "  12.345  text", as the screen and the headless output show an event.
std::string Format(const Event& event);

class EventList {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // Keeps the newest `capacity` events; the clock is replaceable for tests.
  explicit EventList(std::size_t capacity = 500, Clock clock = std::chrono::steady_clock::now);

  void Add(std::string text);
  // Called with every event as it is added (the headless output).
  void SetSink(std::function<void(const Event&)> sink) { sink_ = std::move(sink); }
  const std::deque<Event>& events() const { return events_; }

 private:
  std::size_t capacity_;
  Clock clock_;
  std::chrono::steady_clock::time_point start_;
  std::deque<Event> events_;
  std::function<void(const Event&)> sink_;
};

}  // namespace dialette

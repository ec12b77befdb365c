// The simulator's timed event list.
#include "tools/dialette/event_list.h"

#include <cstdio>

namespace dialette {

std::string Format(const Event& event) {
  char time[32];
  // "%8.3f" right-aligns the seconds in 8 columns with three decimals: 12.3456 becomes "  12.346
  // " before the text.
  std::snprintf(time, sizeof time, "%8.3f  ", event.seconds);
  return time + event.text;
}

EventList::EventList(std::size_t capacity, Clock clock)
    : capacity_(capacity == 0 ? 1 : capacity), clock_(std::move(clock)), start_(clock_()) {}

void EventList::Add(std::string text) {
  const std::chrono::duration<double> since = clock_() - start_;
  events_.push_back(Event{since.count(), std::move(text)});
  while (events_.size() > capacity_) events_.pop_front();
  // The sink is called after trimming, so it always receives the event just added.
  if (sink_) sink_(events_.back());
}

}  // namespace dialette

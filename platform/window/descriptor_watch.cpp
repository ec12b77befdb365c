// A descriptor watch: a handle on a watch registered with the window's queue.
#include "platform/window/descriptor_watch.h"

#include <utility>

#include "platform/window/queue.h"

namespace platform {

// A negative descriptor, or a window whose queue is not found, leaves id_ at 0, so the watch is
// inactive and Rearm and Stop do nothing.
DescriptorWatch::DescriptorWatch(int fd, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (fd < 0) return;
  queue_ = window_internal::QueueOfWindow(hwnd);
  if (queue_) id_ = window_internal::AddWatch(*queue_, {.fd = fd, .hwnd = hwnd, .message = message, .wparam = wparam, .lparam = lparam});
}

// Zeroing the source's id keeps its destructor from removing the watch this object now owns.
DescriptorWatch::DescriptorWatch(DescriptorWatch&& other) noexcept
    : queue_(std::move(other.queue_)), id_(std::exchange(other.id_, 0)) {}

DescriptorWatch& DescriptorWatch::operator=(DescriptorWatch&& other) noexcept {
  if (this != &other) {
    // The watch this object held is removed before it takes over the other's.
    Stop();
    queue_ = std::move(other.queue_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

DescriptorWatch::~DescriptorWatch() { Stop(); }

void DescriptorWatch::Rearm() {
  if (id_ != 0) window_internal::RearmWatch(*queue_, id_);
}

void DescriptorWatch::Stop() {
  // Clearing id_ before removing makes a second Stop a no-op.
  if (id_ != 0) window_internal::RemoveWatch(*queue_, std::exchange(id_, 0));
  queue_.reset();
}

}  // namespace platform

// A watch that posts a window message when a descriptor turns readable.
//
// A window that reads a descriptor in its message handler (a control taking one
// message off its mailslot per timer tick) need not wait for its next timer: the
// watch posts the given message once the descriptor has something to read, and
// once more after each Rearm(), so the owner takes one item per posted message and
// re-arms after taking it. The window's own thread waits on the descriptor, beside
// its message queue, so the message is posted by the thread that handles it. The
// window must be one of this process's; the descriptor must stay open while the
// watch lives; once the watch is gone (destroyed or moved from) it posts nothing
// more.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/window/types.h"

namespace platform {

namespace window_internal {
struct Queue;
}

class DescriptorWatch {
 public:
  DescriptorWatch() = default;
  DescriptorWatch(int fd, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  DescriptorWatch(DescriptorWatch&& other) noexcept;
  DescriptorWatch& operator=(DescriptorWatch&& other) noexcept;
  DescriptorWatch(const DescriptorWatch&) = delete;
  DescriptorWatch& operator=(const DescriptorWatch&) = delete;
  ~DescriptorWatch();

  bool active() const { return id_ != 0; }
  // Posts the message again when the descriptor is (or becomes) readable.
  void Rearm();
  // Ends the watch; returns once the window's thread no longer looks at the descriptor.
  void Stop();

 private:
  std::shared_ptr<window_internal::Queue> queue_;
  std::uint64_t id_ = 0;
};

}  // namespace platform

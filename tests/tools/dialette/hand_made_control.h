// What a line control does on the simulator link, done by hand in a test: on the
// simulator's announce it takes the line (codes 6 and 8), reports a code 9 atom that
// names nothing, and goes off hook; keys join its queue, which it reports (code 9);
// a far-end hang-up puts it on hook and releases the line.
#pragma once

#include <string>

#include "platform/window/types.h"

namespace dialette_test {

struct HandMadeControl {
  HandMadeControl();
  ~HandMadeControl();
  HandMadeControl(const HandMadeControl&) = delete;
  HandMadeControl& operator=(const HandMadeControl&) = delete;

  platform::UINT dlm = 0;
  platform::HWND window = 0;
  platform::HWND simulator = 0;
  std::string queue;
  int rings = 0;
  int hang_ups = 0;
  bool closed = false;

 private:
  void SendQueue();
  void Handle(platform::WPARAM code, platform::LPARAM value);
};

}  // namespace dialette_test

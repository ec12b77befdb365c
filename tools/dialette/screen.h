// The full-screen view of the simulator on a curses terminal: the applications,
// the line, what plays, the event list and the keys. It only shows; the keys it
// reads go to the Keyboard.
#pragma once

#include <optional>
#include <string>

#include "tools/dialette/keyboard.h"
#include "tools/dialette/model.h"

namespace dialette {

struct ScreenInfo {
  std::string audio;       // the simulator's own device
  std::string line_audio;  // the application's audio folder
};

class Screen {
 public:
  Screen();
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // The next key waiting, if any (never blocks).
  std::optional<int> NextKey();
  // The terminal changed size (the simulator takes SIGWINCH itself, as a message).
  void Resized();
  void Draw(const LineState& state, const EventList& events, const Keyboard& keyboard, const ScreenInfo& info);

  static constexpr int kMinColumns = 64;
  static constexpr int kMinRows = 16;
};

}  // namespace dialette

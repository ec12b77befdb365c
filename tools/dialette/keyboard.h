// What the simulator's keys mean: keypad keys 0-9 * # A-D (a-d too), R ring, H hang
// up, S speak (asks for a file on the bottom line: Enter speaks it, Escape gives up),
// M microphone on and off, Q quit; a terminal resize redraws.
#pragma once

#include <string>

namespace dialette {

struct KeyAction {
  enum Kind { kNone, kPress, kRing, kHangUp, kSpeak, kMicrophone, kQuit, kRedraw } kind = kNone;
  char key = 0;      // kPress
  std::string file;  // kSpeak
};

class Keyboard {
 public:
  // One key as the terminal gives it (a character, or a curses key code above 255).
  KeyAction Feed(int ch);
  // True while asking for the file to speak; `prompt_text` is what was typed.
  bool prompting() const { return prompting_; }
  const std::string& prompt_text() const { return typed_; }

 private:
  bool prompting_ = false;
  std::string typed_;
};

// Curses codes the keyboard reacts to, given here so the model needs no curses.
inline constexpr int kKeyResize = 0632;     // KEY_RESIZE
inline constexpr int kKeyBackspace = 0407;  // KEY_BACKSPACE
inline constexpr int kKeyEnter = 0527;      // KEY_ENTER
inline constexpr int kEscape = 27;

}  // namespace dialette

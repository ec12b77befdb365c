// The simulator's keys.
#include "tools/dialette/keyboard.h"

#include "tools/dialette/keys.h"

namespace dialette {
namespace {

KeyAction Act(KeyAction::Kind kind, char key = 0, std::string file = {}) { return KeyAction{kind, key, std::move(file)}; }

}  // namespace

KeyAction Keyboard::Feed(int ch) {
  // A resize is handled before the prompt check, so it redraws even while a file name is being
  // typed.
  if (ch == kKeyResize) return Act(KeyAction::kRedraw);
  if (prompting_) {
    if (ch == '\n' || ch == '\r' || ch == kKeyEnter) {
      prompting_ = false;
      // Enter with nothing typed closes the prompt without speaking.
      if (typed_.empty()) return Act(KeyAction::kRedraw);
      // typed_ is moved out here; the next 's' clears it before it is used again.
      return Act(KeyAction::kSpeak, 0, std::move(typed_));
    }
    if (ch == kEscape) {
      prompting_ = false;
      typed_.clear();
    } else if (ch == kKeyBackspace || ch == 127 || ch == 8) {
      if (!typed_.empty()) typed_.pop_back();
    } else if (ch >= 32 && ch < 127) {
      typed_.push_back(static_cast<char>(ch));
    }
    return Act(KeyAction::kRedraw);
  }
  // Outside the prompt, curses codes above 255 and negative values do nothing.
  if (ch < 0 || ch > 255) return Act(KeyAction::kNone);
  const char c = static_cast<char>(ch);
  // Keypad keys are tested first, and a-d are sent as A-D. None of r, h, m, q or s is a keypad
  // key, so the switch below never competes with this test.
  if (IsKey(c)) return Act(KeyAction::kPress, UpperKeys(std::string(1, c))[0]);
  switch (c) {
    case 'r': case 'R': return Act(KeyAction::kRing);
    case 'h': case 'H': return Act(KeyAction::kHangUp);
    case 'm': case 'M': return Act(KeyAction::kMicrophone);
    case 'q': case 'Q': return Act(KeyAction::kQuit);
    case 's': case 'S':
      prompting_ = true;
      typed_.clear();
      return Act(KeyAction::kRedraw);
    default: return Act(KeyAction::kNone);
  }
}

}  // namespace dialette

// The simulator's end of the window-message link with line controls.
//
// The simulator owns the hidden "DLTHIDDEN" window. It announces itself (code 10,
// posted) to every line-control window of the root, those that appear later
// included, and says goodbye (code 2) to them when it closes. Keys, rings and
// hang-ups are posted, never sent: the control plays the key's tone inside its
// handler, and the simulator must not stall meanwhile. What the controls send (codes
// 6 to 9) goes to the model.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/window/types.h"
#include "tools/dialette/model.h"

namespace dialette {

class Link {
 public:
  // Messages of the window other than the link's own go to `other`.
  using OtherMessages = std::function<platform::LRESULT(platform::UINT, platform::WPARAM, platform::LPARAM)>;

  Link(Model& model, OtherMessages other);
  ~Link();
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  // False when the window or the registered message could not be made.
  bool ok() const { return window_ != 0 && message_ != 0; }
  platform::HWND window() const { return window_; }

  // Looks for line-control windows: announces itself to new ones and tells the model
  // which are alive.
  void Scan();
  void PressKey(char key) { Post(kKeyPressed, static_cast<unsigned char>(key)); }
  void Ring() { Post(kLineRings, 0); }
  void HangUp() { Post(kFarEndHangsUp, 0); }
  // Code 2 to every line control, then the window goes.
  void Close();

 private:
  platform::LRESULT Handle(platform::UINT message, platform::WPARAM wparam, platform::LPARAM lparam);
  // To the line's owner; before anyone owns the line, to every connected control.
  void Post(std::uint64_t code, std::int64_t value);
  // False when the window's process is stopped (the message is then lost) or gone.
  bool PostUnlessStopped(platform::HWND window, std::uint64_t code, std::int64_t value);

  Model& model_;
  OtherMessages other_;
  platform::UINT message_ = 0;
  platform::HWND window_ = 0;
  std::vector<platform::HWND> announced_;
};

// The line controls' window class.
inline constexpr const char* kLineControlClass = "QrvlxCtrl";
inline constexpr const char* kSimulatorClass = "DLTHIDDEN";
inline constexpr const char* kLinkMessage = "DLM_COMMAND";

}  // namespace dialette

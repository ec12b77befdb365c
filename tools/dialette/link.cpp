// The simulator's end of the link with line controls.
#include "tools/dialette/link.h"

#include <algorithm>

#include "platform/window/atoms.h"
#include "platform/window/enumerate.h"
#include "platform/window/window.h"
#include "tools/dialette/process_info.h"

namespace dialette {

Link::Link(Model& model, OtherMessages other) : model_(model), other_(std::move(other)) {
  // The message is registered before the window exists, so Handle always compares against the
  // final value.
  message_ = platform::RegisterWindowMessage(kLinkMessage);
  window_ = platform::CreateWindow(kSimulatorClass, "", [this](platform::HWND, platform::UINT message,
                                                                platform::WPARAM wparam, platform::LPARAM lparam) {
    return Handle(message, wparam, lparam);
  });
}

Link::~Link() {
  if (window_ != 0) platform::DestroyWindow(window_);
}

platform::LRESULT Link::Handle(platform::UINT message, platform::WPARAM wparam, platform::LPARAM lparam) {
  // If registration failed, message_ is 0 and every message goes to other_. Without an other_, the
  // result is 0.
  if (message != message_ || message_ == 0) return other_ ? other_(message, wparam, lparam) : 0;
  if (wparam == kDigitQueue) {
    // The sender deletes the atom once we answer: read it now.
    model_.OnLinkCommand(wparam, lparam, platform::GlobalGetAtomName(static_cast<platform::ATOM>(lparam)));
  } else {
    // Other codes pass on only their two numbers.
    model_.OnLinkCommand(wparam, lparam);
  }
  return 0;
}

void Link::Scan() {
  std::vector<Application> alive;
  for (platform::HWND window : platform::FindWindowsOfClass(kLineControlClass)) {
    if (std::ranges::find(announced_, window) == announced_.end()) {
      // A window is recorded only once its announcement is posted. A failed post, for example to a
      // stopped process, is retried on the next Scan.
      if (PostUnlessStopped(window, kSimulatorHere, static_cast<platform::LPARAM>(window_))) {
        announced_.push_back(window);
      }
    }
    const auto process = platform::WindowProcessId(window);
    alive.push_back(Application{window, process, CommandName(process)});
  }
  // Windows no longer found are dropped, so a handle that shows up again is announced again.
  std::erase_if(announced_, [&](platform::HWND w) {
    return std::ranges::find(alive, w, &Application::window) == alive.end();
  });
  model_.ApplicationsAlive(alive);
}

void Link::Post(std::uint64_t code, std::int64_t value) {
  std::vector<platform::HWND> to;
  if (model_.state().owner != 0) {
    to.push_back(model_.state().owner);
  } else {
    for (const Application& app : model_.state().applications) to.push_back(app.window);
  }
  for (platform::HWND window : to) {
    // Each window that misses the post gets its own note.
    if (!PostUnlessStopped(window, code, value)) {
      model_.Note("command " + std::to_string(code) + " lost: window " + WindowText(window) + " is stopped or gone");
    }
  }
}

bool Link::PostUnlessStopped(platform::HWND window, std::uint64_t code, std::int64_t value) {
  // A post waits for the owner's process to take it; a stopped one never does.
  if (Stopped(platform::WindowProcessId(window))) return false;
  return platform::PostMessage(window, message_, code, value);
}

void Link::Close() {
  // Close does nothing once window_ is 0, so a second call is harmless.
  if (window_ == 0) return;
  // A goodbye that cannot be posted is not reported.
  for (platform::HWND window : announced_) PostUnlessStopped(window, kSimulatorCloses, 0);
  announced_.clear();
  platform::DestroyWindow(window_);
  window_ = 0;
}

}  // namespace dialette

// The debug viewer link: each text goes to the viewer's window (class
// "KDWINCLASS", found machine-wide) as a global atom posted with the registered
// message "KDWIN"; the viewer reads and deletes the atom.
#include "common/debug_viewer.h"

#include <mutex>

#include "platform/ui/prompter.h"
#include "platform/window/atoms.h"
#include "platform/window/window.h"

namespace debug_viewer {
namespace {

std::mutex lock;
platform::UINT viewer_message = 0;
platform::HWND viewer = 0;

}  // namespace

bool Send(const char* text) {
  std::lock_guard guard(lock);
  if (viewer == 0) {
    if (viewer_message == 0) {
      viewer_message = platform::RegisterWindowMessage("KDWIN");
      if (viewer_message == 0) {
        platform::ui::MessageBox("DebugOutputf", "RegisterWindowMessage() failed", platform::ui::MB_OK);
      }
    }
    viewer = platform::FindWindow("KDWINCLASS", nullptr);
    if (viewer == 0) return false;
  }
  platform::ATOM atom = platform::GlobalAddAtom(text);
  if (atom == 0) {
    platform::ui::MessageBox(text, "DebugOutputf -- GlobalAddAtom failed", platform::ui::MB_OK);
    return true;
  }
  // The viewer owns the atom once the message is posted.
  if (!platform::PostMessage(viewer, viewer_message, 0, atom)) {
    viewer = platform::FindWindow("KDWINCLASS", nullptr);
    if (viewer == 0 || !platform::PostMessage(viewer, viewer_message, 0, atom)) {
      platform::GlobalDeleteAtom(atom);
    }
  }
  return true;
}

}  // namespace debug_viewer

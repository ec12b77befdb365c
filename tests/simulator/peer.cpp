// The test peer: plays the line simulator with the platform's window API only.
#include "peer.h"

#include <string>

#include "platform/window/atoms.h"
#include "platform/window/window.h"

namespace simulator_test {

using namespace platform;

namespace {

struct Seen {
  std::string queue = "(none)";  // the last queue text (code 9); "?" for an atom naming nothing
  long hook = -1;                // code 7
  long assigned = -1;            // code 8
  HWND owner = 0;                // code 6
};

// Keys, rings and hang-ups are posted, as the simulator program posts them, to
// the control that holds the line or else to the first line control found.
HWND Target(const Seen& seen) { return seen.owner != 0 ? seen.owner : FindWindow("QrvlxCtrl", nullptr); }

}  // namespace

int RunPeer(const std::vector<std::string>& args) {
  const UINT dlm = RegisterWindowMessage("DLM_COMMAND");
  const HWND test = FindWindow(kTestWindowClass, nullptr);
  if (test == 0) return 2;
  Seen seen;
  HWND own = 0;
  own = CreateWindow("DLTHIDDEN", "", [&](HWND, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
    if (message == dlm) {
      switch (wparam) {
        case 6: seen.owner = static_cast<HWND>(lparam); break;
        case 7: seen.hook = lparam; break;
        case 8: seen.assigned = lparam; break;
        case 9: seen.queue = GlobalGetAtomName(static_cast<ATOM>(lparam)).value_or("?"); break;
        default: break;
      }
      return 0;
    }
    if (message == kPeerCommand) {
      const bool sent = PostMessage(Target(seen), dlm, wparam, lparam);
      PostMessage(test, kPeerDone, sent ? 1 : 0, 0);
      return 0;
    }
    if (message == kPeerState) {
      const std::string state = "queue=" + seen.queue + ";hook=" + std::to_string(seen.hook) +
                                ";assigned=" + std::to_string(seen.assigned) + ";owner=" + std::to_string(seen.owner);
      return GlobalAddAtom(state);
    }
    return 0;
  });
  if (own == 0) return 3;
  if (!args.empty() && args[0] == "announce") PostMessage(FindWindow("QrvlxCtrl", nullptr), dlm, 10, static_cast<LPARAM>(own));
  if (!PostMessage(test, kPeerReady, 0, static_cast<LPARAM>(own))) return 4;
  return RunMessageLoop();
}

}  // namespace simulator_test

// A line control's side of the simulator link, by hand.
#include "tests/tools/dialette/hand_made_control.h"

#include "platform/window/atoms.h"
#include "platform/window/window.h"
#include "tools/dialette/model.h"

namespace dialette_test {

using namespace platform;

// The message id is registered by name, so every process that registers "DLM_COMMAND" gets the
// same id; each link message travels under it with the command code in WPARAM and its argument in
// LPARAM.
HandMadeControl::HandMadeControl() : dlm(RegisterWindowMessage("DLM_COMMAND")) {
  // Any message other than the link one is ignored and answered with 0.
  window = CreateWindow("QrvlxCtrl", "", [this](HWND, UINT message, WPARAM code, LPARAM value) -> LRESULT {
    if (message == dlm) Handle(code, value);
    return 0;
  });
}

HandMadeControl::~HandMadeControl() { DestroyWindow(window); }

void HandMadeControl::SendQueue() {
  // The queue crosses processes as a global atom holding its text, "<empty>" standing for an empty
  // queue; SendMessage waits for the simulator to handle it, so the atom can be deleted right
  // after.
  const ATOM atom = GlobalAddAtom(queue.empty() ? "<empty>" : queue);
  SendMessage(simulator, dlm, dialette::kDigitQueue, atom);
  GlobalDeleteAtom(atom);
}

void HandMadeControl::Handle(WPARAM code, LPARAM value) {
  switch (code) {
    case dialette::kSimulatorHere:
      // The announce carries the simulator's window, recorded first so the replies below reach it;
      // they go in the order the protocol test expects: queue, owner, assignment, nameless atom,
      // off hook.
      simulator = static_cast<HWND>(value);
      SendQueue();
      SendMessage(simulator, dlm, dialette::kLineAssignedTo, static_cast<LPARAM>(window));
      SendMessage(simulator, dlm, dialette::kAssignment, 1);
      SendMessage(simulator, dlm, dialette::kDigitQueue, 0xFFF0);  // an atom in use by nobody
      SendMessage(simulator, dlm, dialette::kHookState, 1);
      break;
    case dialette::kKeyPressed:
      queue.push_back(static_cast<char>(value));
      SendQueue();
      break;
    case dialette::kLineRings:
      ++rings;
      break;
    case dialette::kFarEndHangsUp:
      ++hang_ups;
      // On hook goes before the release, giving the simulator "on hook" then "released".
      SendMessage(simulator, dlm, dialette::kHookState, 0);
      SendMessage(simulator, dlm, dialette::kAssignment, 0);
      break;
    case dialette::kSimulatorCloses:
      closed = true;
      break;
  }
}

}  // namespace dialette_test

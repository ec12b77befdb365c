// The simulator's side of the link for the tests: a peer process with the hidden
// "DLTHIDDEN" window that answers and sends DLM_COMMAND as the simulator program
// does, driven by the test through a few messages of its own.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/window/types.h"

namespace simulator_test {

// Messages the test sends to the peer's window.
inline constexpr platform::UINT kPeerCommand = platform::WM_USER + 10;  // wParam code, lParam value
inline constexpr platform::UINT kPeerState = platform::WM_USER + 11;    // answers an atom: see PeerState
// Messages the peer posts to the test's window (class kTestWindowClass).
inline constexpr platform::UINT kPeerReady = platform::WM_USER + 12;  // lParam the peer's window
inline constexpr platform::UINT kPeerDone = platform::WM_USER + 13;   // the command went out
inline constexpr const char* kTestWindowClass = "SimulatorLinkTest";

// The body of the peer process: with "announce" it announces itself (code 10) to the
// line control's window as soon as it runs.
int RunPeer(const std::vector<std::string>& args);

}  // namespace simulator_test

// The simulator link: the line control's side of the window-message protocol with
// the line simulator program, whose hidden window has the class "DLTHIDDEN".
//
// While the simulator is connected, line 1 is a simulated line served by the "Wave"
// table: its audio goes through the sound-card engine (audio/wave_line.h), and this
// link keeps the rest of the line (assignment, digit queue, hook, hang-up, signalling
// bits, events) and tells the simulator about it.
//
// The protocol: the registered message "DLM_COMMAND", wParam the command code and
// lParam its value, sent synchronously in both directions.
//   To the simulator (sent with a time limit; one that fails is lost):
//     6  the owner control's window        a control assigned the simulated line
//     7  1 off hook, 0 on hook              SetHookState
//     8  1 assigned, 0 released             after 6; at release
//     9  a global atom naming the digit     the queue changed; the text is the queue
//        queue text or "<empty>"            or "<empty>"; the atom is deleted as soon
//                                           as the send returns
//   From the simulator (to a line control's window, class "QrvlxCtrl"):
//     2  -                                  the simulator closes
//     3  the key's character                a key was pressed
//     4  -                                  the line rings
//     5  -                                  the far end hangs up
//     10 the simulator's window             the simulator announces itself
// Everything runs on the thread of the controls' windows.
#pragma once

#include "platform/window/types.h"

namespace simulator {

// The registered message "DLM_COMMAND" (registered on first use; the module does
// that when it loads).
[[nodiscard]] platform::UINT DlmCommandMessage();

// At every control instance start: looks for the simulator's window and connects
// to it ("Quorvl:Dialette running (0x%lx).\n") or not ("Quorvl:Dialette not found.\n").
void DiscoverSimulator();
// At the first instance start: the simulated line free, its queue empty, its flags
// and bits cleared.
void ResetSimulatedLine();
// At the last instance stop, before anything else shuts down: releases the line if
// a control still holds it and disconnects.
void ShutdownSimulatorLink();

// A "DLM_COMMAND" message that reached a line control's window.
platform::LRESULT HandleSimulatorCommand(platform::HWND window, platform::WPARAM code, platform::LPARAM value);

// Hands the simulated line's operations to the "Wave" table.
void ProvideSimulatorOperations();

}  // namespace simulator

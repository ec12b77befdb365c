// Termination of operations: a back end arms the line (PrepareTermEvent), starts the
// device operation and waits (WaitForTermEvent) in a nested loop of the control's
// thread; the device's event handler, on another thread, records how it ended
// (SetTermEvent), which also posts a timer message to the owner's window so the
// waiting loop wakes up. In asynchronous mode the wait returns at once and
// AsyncWaitForCompletion collects the result later.
#pragma once

#include <cstdint>

#include "channels/dxapi.h"

namespace qrvlx {

// The Dialogic event numbering every back end uses for TermEvent.
inline constexpr int kTermPlay = 129;
inline constexpr int kTermRecord = 130;
inline constexpr int kTermGetDigits = 131;
inline constexpr int kTermDial = 132;
inline constexpr int kTermCallProgress = 133;
inline constexpr int kTermCallStatus = 134;
inline constexpr int kTermSetHook = 135;
inline constexpr int kTermWink = 136;
inline constexpr int kTermError = 137;
inline constexpr int kTermPlayTone = 138;
inline constexpr int kTermIsdnTaskFail = 2049;
inline constexpr int kTermIPLinkFail = -1;
// The wait was ended by the application's quit request.
inline constexpr int kTermAppTerminated = 20101;

inline constexpr unsigned kTimerId = 45246;  // 0xB0BE, the control's timer
inline constexpr unsigned kTimerMs = 200;

inline constexpr unsigned kErrAsyncMode = 20128;
inline constexpr unsigned kErrAsyncDialogic = 20129;

// Operation 41: WaitingForTermEvent 1, ReceivedTermEvent 0, TermEvent and data 0.
Status PrepareTermEvent(LineOwner* control, int line);
// Idle: nothing armed, nothing received, TermEvent and data 0. A newly assigned line
// starts here, so an asynchronous wait before its first operation is refused at once.
void ResetTermEvent(int line);
// From any thread: records the event and posts WM_TIMER (id 45246) to the line's hWnd.
void SetTermEvent(int line, int event, int data);
// Operation 40: true in asynchronous mode; true (consuming it) when the event arrived.
int PollTermEvent(LineOwner* control, int line);
// How a synchronous wait ended.
enum class WaitEnd {
  kTerminated,    // the termination arrived (or asynchronous mode returned at once)
  kQuit,          // the application's quit request: TermEvent is 20101 and the quit
                  // request is posted again for the outer loop
  kLineReleased,  // the waiting control lost the line meanwhile (it was removed from
                  // one of its own events); the record is no longer the waiter's
};
// Waits for the line's termination pumping the thread's messages.
WaitEnd AwaitTermEvent(int line);
// The same; false unless the termination arrived. A caller that gets false reports
// 20101 and returns without touching the line's record again.
bool WaitForTermEvent(int line);

// Whether the line's last termination is an error one (by its TelephonyType), and
// its error number.
bool IsErrorTermination(int line, int* errorNumber);

// Operations 80 and 81 of the Dialogic tables.
Status DxSetAsyncMode(LineOwner* control, int line, int on);
Status DxAsyncWaitForCompletion(LineOwner* control, int line);

// The Dialogic runtime's error text and hint for an error termination, used by
// AsyncWaitForCompletion's 20129 text; dialogic/ may install its own.
using RuntimeErrorTextFn = void (*)(int line, int error, const char** text, const char** hint);
void SetRuntimeErrorText(RuntimeErrorTextFn fn);

}  // namespace qrvlx

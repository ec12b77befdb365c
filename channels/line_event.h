// Line events: back ends post an event record to the owning control's window from
// any thread (PostEvent); the window procedure hands it to DispatchLineEvent on the
// control's thread, which logs it and fires the control event. Records are kept in a
// process-wide list until dispatched, so a record whose window went away is freed at
// DialDeAlloc instead of leaking.
#pragma once

#include <cstdint>
#include <string>

#include "platform/window/types.h"

namespace qrvlx {

// Event codes.
inline constexpr int kEventIncomingCall = 1;
inline constexpr int kEventHangup = 2;
inline constexpr int kEventAudioOn = 3;
inline constexpr int kEventAudioOff = 4;
inline constexpr int kEventIncomingWink = 8;
inline constexpr int kEventBitTransition = 11;
inline constexpr int kEventTelephony = 12;
inline constexpr int kEventUserInputIndication = 13;
inline constexpr int kEventNonStandardCommand = 14;

// The word parameter of "QRVL_COMMAND" line events.
inline constexpr platform::WPARAM kLineEventWParam = 6;

// The registered message "QRVL_COMMAND" (registered on first use).
platform::UINT QrvlCommandMessage();

// Queues a line event to the owning control. For codes 13 and 14 pass the text in
// `text` (data1 is then ignored; the record owns a copy).
void PostEvent(int line, int event, long data1, long data2, long data3, long data4);
void PostTextEvent(int line, int event, long code, const std::string& text);

// Handles a "QRVL_COMMAND" message (lparam as posted): logs and fires the event on
// the line's current owner, then frees the record. False when lparam is unknown.
bool DispatchLineEvent(platform::LPARAM lparam);

// Frees every record still waiting (DialDeAlloc).
void DropPendingLineEvents();

// Stores the caller data in the owner and posts event 1 (back ends' ring path).
// Missing parts become "Not available", "CallerID not available", "Not available".
void PostIncomingCall(int line, const char* ani, const char* dnis, const char* callerName);
// Marks the far-end hang-up (HangupErrorPending, HangupDetected) and posts event 2.
void PostHangup(int line);

}  // namespace qrvlx

// Waiting for a started board operation and turning its termination into a status.
#pragma once

#include "channels/dxapi.h"

namespace dialogic {

// Waits for the line's termination (returns at once in asynchronous mode) and
// evaluates it: 0 for a normal end; for an error termination the operation's error
// `code` with "Dialogic API error <function>(<line>)=<error> '<text>'<hint>"; 20101
// when the application ended during the wait.
qrvlx::Status WaitForCompletion(qrvlx::LineOwner* control, int line, unsigned code, const char* function);

// Reports a start failure of a runtime call on the voice device:
// "Dialogic API error <function>(<number>)=%d '%s'%s".
qrvlx::Status ReportStartFailure(qrvlx::LineOwner* control, unsigned code, const char* function,
                                 int number, int device);

// Whether the line's voice entry is A-law.
bool LineIsALaw(int line);

}  // namespace dialogic

// ISDN call control of board lines: the call-control part of assigning and
// unassigning a line, the line device's event handler, answering, dropping and placing
// calls, and the AcceptCall, RejectCall and Restart operations.
#pragma once

#include "channels/dxapi.h"

namespace dialogic {

// With LogForce, the first ISDN line of the process starts the runtime's protocol
// trace on its board ("ISDN.LOG" in LogDir); any ISDN unassignment stops it.
void StartIsdnProtocolTrace(int line);
// The rest of assigning an ISDN line once its time slot is open: the protocol trace,
// the line device, its handler and the first wait for a call. 0 or the reported error.
qrvlx::Status OpenIsdnCallControl(qrvlx::LineOwner* control, int line, const char* name);
// The call-setup block's defaults, set at every assignment.
void SetMakeCallDefaults(int line);
// The ISDN part of unassigning: drops a call, closes the devices, stops the trace.
void UnAssignIsdn(int line);

long ISDNEventHandler(unsigned long ehandle);

// Off hook answers an offered call, on hook drops the call.
qrvlx::Status IsdnAnswer(qrvlx::LineOwner* control, int line);
qrvlx::Status IsdnDrop(qrvlx::LineOwner* control, int line);
// DialWithCPA when no call is up: places the call and maps how it ended.
qrvlx::Status IsdnDialWithCPA(qrvlx::LineOwner* control, int line, const char* number, short* result,
                              short* reason);

// 57, 58, 82.
qrvlx::Status AcceptCall(qrvlx::LineOwner* control, int line);
qrvlx::Status RejectCall(qrvlx::LineOwner* control, int line);
qrvlx::Status Restart(qrvlx::LineOwner* control, int line);

}  // namespace dialogic

// The "IPLink" table's own DialWithCPA, SetHookState, RejectCall and Restart: calls
// placed, answered, rejected, dropped and released through the VoIP layer.
#pragma once

#include "channels/dxapi.h"

namespace dialogic {

qrvlx::Status IPLinkDialWithCPA(qrvlx::LineOwner* control, int line, const char* dialString, short* result, short* reason);
qrvlx::Status IPLinkSetHookState(qrvlx::LineOwner* control, int line, int offHook);
qrvlx::Status IPLinkRejectCall(qrvlx::LineOwner* control, int line);
qrvlx::Status IPLinkRestart(qrvlx::LineOwner* control, int line);

}  // namespace dialogic

// Dialling, call progress analysis and the hook on Dialogic lines.
#pragma once

#include "channels/dxapi.h"

namespace dialogic {

qrvlx::Status Dial(qrvlx::LineOwner* control, int line, const char* dialString);
qrvlx::Status DialWithCPA(qrvlx::LineOwner* control, int line, const char* dialString, short* result, short* reason);
qrvlx::Status SetHookState(qrvlx::LineOwner* control, int line, int offHook);
qrvlx::Status GetHookState(qrvlx::LineOwner* control, int line, int* offHook);

// The nibble form of signalling bits (A 0x1000 ... D 0x0001) to the runtime's bit form
// (A 0x01 ... D 0x08), and ATDT_TSSGBIT's transmit and receive flags to the nibble form.
unsigned short NibbleToRuntimeBits(long nibbles);
long SignallingToNibbles(long tssgbit);

}  // namespace dialogic

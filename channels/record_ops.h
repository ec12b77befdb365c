// The operations that only read or write the line's own record. The channel layer
// puts them in the "Win32", "IPLink", "Wave" and "TAPI" tables (and 28 and 23 in
// "Undefined"); a back end may provide its own in their place.
#pragma once

#include "channels/dxapi.h"

namespace qrvlx {

int RecIsHangupDetected(LineOwner* control, int line);      // 20
int RecPlayReachedEnd(LineOwner* control, int line);        // 21: TermEvent 129 with 0x200
int RecPlayStoppedByDigit(LineOwner* control, int line);    // 22: TermEvent 129 with 0x41
int RecIsHangupErrorPending(LineOwner* control, int line);  // 23
int RecTakeAbortPending(LineOwner* control, int line);      // 24
const char* RecGetDigitBuffer(LineOwner* control, int line);  // 27: DigitBuffer.dg_value
Status RecClearAbortPending(LineOwner* control, int line);  // 28
Status RecClearHangupErrorPending(LineOwner* control, int line);  // 29
Status RecClearHangup(LineOwner* control, int line);        // 30
LineOwner* RecGetOwner(LineOwner* control, int line);       // 33: hCtl
std::uint8_t* RecGetPhraseBuffer(LineOwner* control, int line);     // 34
std::uint8_t* RecGetPhraseAuxBuffer(LineOwner* control, int line);  // 35
Status RecEnableAudioEvents(LineOwner* control, int line, int on);  // 38
Status RecSetRingsBeforeAnswer(LineOwner* control, int line, int rings);  // 39
Status RecGetHookState(LineOwner* control, int line, int* offHook);  // 65: HookState
Status RecEnableTelephonyEvents(LineOwner* control, int line, int on);  // 79
Status DoNothing(LineOwner* control, int line);             // 1 and 23 of "Undefined"

}  // namespace qrvlx

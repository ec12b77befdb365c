// Digits on Dialogic lines: collection, the buffer, and the digit types the board
// detects.
#pragma once

#include "channels/dxapi.h"

namespace dialogic {

// Digit types 1..6 and their detection bits (1 DTMF 0x01 ... 4 MF 0x08 ... 6 0x20).
unsigned short DigitTypeBit(int type);

qrvlx::Status EnableDigitType(qrvlx::LineOwner* control, int line, int type);
qrvlx::Status DisableDigitType(qrvlx::LineOwner* control, int line, int type);
qrvlx::Status MFEnable(qrvlx::LineOwner* control, int line);
qrvlx::Status MFDisable(qrvlx::LineOwner* control, int line);
qrvlx::Status ClearDigits(qrvlx::LineOwner* control, int line);
qrvlx::Status GetNrDigits(qrvlx::LineOwner* control, int line, short* count);
qrvlx::Status GetDigits(qrvlx::LineOwner* control, int line, int maxDigits, int maxSecs,
                        int maxSilence, const char* termTones);

}  // namespace dialogic

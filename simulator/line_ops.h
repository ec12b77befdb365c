// The simulated line's operations of the "Wave" table (private to the simulator
// link; simulator.h hands them to the table).
#pragma once

#include "simulator/link_state.h"

namespace simulator {

Status Assign(LineOwner* control, int line);
Status UnAssign(LineOwner* control, int line);
Status GetDigits(LineOwner* control, int line, int maxDigits, int maxSecs, int maxSilence, const char* termTones);
const char* GetDigitBuffer(LineOwner* control, int line);
Status DialWithCPA(LineOwner* control, int line, const char* dialString, short* result, short* reason);

}  // namespace simulator

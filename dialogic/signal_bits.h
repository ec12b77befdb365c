// T1/E1 robbed-bit signalling and the wink: operations 69 to 78 and 25 of the "Win32"
// table.
//
// Masks are in nibble form (A 0x1000, B 0x0100, C 0x0010, D 0x0001). The operations act
// on lines whose interface is a T1/E1 time slot; on any other line each reports 20127
// naming itself. The pattern setters only change the line's record: the signalling
// handler (handlers.cpp) reads the patterns at its next event.
#pragma once

#include "channels/dxapi.h"

namespace dialogic {

inline constexpr unsigned kErrBits = 20127;
inline constexpr unsigned kErrWink = 20021;

qrvlx::Status SetBitTransitionEvents(qrvlx::LineOwner* control, int line, long maskOn, long maskOff);
qrvlx::Status EnableBits(qrvlx::LineOwner* control, int line, long mask);
qrvlx::Status DisableBits(qrvlx::LineOwner* control, int line, long mask);
qrvlx::Status SetBits(qrvlx::LineOwner* control, int line, long mask);
// The transmitted (low half of ATDT_TSSGBIT) and received (high half) bits; 0 after an
// error.
long GetTBits(qrvlx::LineOwner* control, int line);
long GetRBits(qrvlx::LineOwner* control, int line);
qrvlx::Status SetHangupBits(qrvlx::LineOwner* control, int line, long maskOn, long maskOff);
qrvlx::Status SetRingBits(qrvlx::LineOwner* control, int line, long maskOn, long maskOff);
qrvlx::Status SetOnHookBits(qrvlx::LineOwner* control, int line, long mask);
qrvlx::Status SetOffHookBits(qrvlx::LineOwner* control, int line, long mask);

// T1/E1 and ISDN lines wink on their time slot and return at once; analog lines wink
// through the line's voice channel and wait for the wink to end.
qrvlx::Status Wink(qrvlx::LineOwner* control, int line);

}  // namespace dialogic

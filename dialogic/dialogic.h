// The Dialogic back end: the "Win32" table (analog, T1/E1 and ISDN lines on Dialogic
// boards) and the "IPLink" table (voice over IP on IPLink boards).
//
// ProvideDialogicOperations() hands the back end's operations to the channel layer's
// tables; the line control calls it once at start-up. The rest of this header is the
// back end's own seam for its parts and its tests.
#pragma once

#include "channels/dxapi.h"

namespace dialogic {

// Puts this back end's operations into the "Win32", "IPLink" and "Undefined" tables,
// and its runtime's file calls under the channel layer's files.
void ProvideDialogicOperations();
// The runtime file layer alone (runtime_files.cpp).
void ProvideRuntimeFiles();

// 42 and 43: take and release a board line (locks, record, devices, async slot).
qrvlx::Status Assign(qrvlx::LineOwner* control, int line);
qrvlx::Status UnAssign(qrvlx::LineOwner* control, int line);

// 7 Abort, 38 EnableAudioEvents, 39 SetRingsBeforeAnswer.
qrvlx::Status Abort(qrvlx::LineOwner* control, int line);
qrvlx::Status EnableAudioEvents(qrvlx::LineOwner* control, int line, int on);
qrvlx::Status SetRingsBeforeAnswer(qrvlx::LineOwner* control, int line, int rings);

// Unsolicited event masks of voice and analog devices: ring, loop-current drop and
// return, wink; plus silence on and off while audio events are wanted.
inline constexpr unsigned kEventMask = 0x39;
inline constexpr unsigned kEventMaskAudio = 0x3F;

}  // namespace dialogic

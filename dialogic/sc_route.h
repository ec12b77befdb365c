// SC bus routing of the Dialogic back end: the transmit/listen primitives behind the
// SC_ methods, the route between two devices (nr_scroute), the default route between a
// line's voice channel and its interface, the cross-connection of two callers and the
// machine-wide voice resource pool.
//
// Routes live in the runtime until changed; nothing here remembers them.
#pragma once

#include "channels/dxapi.h"

namespace dialogic {

// Device kinds for routing.
inline constexpr int kScVox = 1;
inline constexpr int kScLsi = 2;
inline constexpr int kScDti = 3;
inline constexpr int kScFullDuplex = 0;
inline constexpr int kScHalfDuplex = 1;

// The primitives: each opens the device it needs by name, acts and closes it again.
// Transmit slots return the slot, listens 0; -1 on failure.
long TrunkTransmitSlot(qrvlx::LineOwner* control, int line);
long VoxTransmitSlot(qrvlx::LineOwner* control, int voxLine);
long TrunkListen(qrvlx::LineOwner* control, int line, long slot, bool listen);
long VoxListen(qrvlx::LineOwner* control, int voxLine, long slot, bool listen);

// Device 2 listens to device 1; in full duplex device 1 also listens to device 2.
// Failures are only logged ("@F" lines); 0 or -1.
int nr_scroute(int device1, int kind1, int device2, int kind2, int mode);

// The default route between the line's voice channel and its interface (with
// AutoRoute: at Assign and on hook). Reports its failure through the control.
qrvlx::Status DefaultRoute(qrvlx::LineOwner* control, int line);

// 45, 46: let two callers hear each other; put each back on its voice channel.
qrvlx::Status ConnectCallers(qrvlx::LineOwner* control, int line, int connectionLine);
qrvlx::Status DisconnectCallers(qrvlx::LineOwner* control, int line, int connectionLine);

// 83, 84: borrow a voice channel of the pool (the VOX number, or 0xFFFF for -1), give
// it back (0 or 0xFFFF).
qrvlx::Status SC_AssignVox(qrvlx::LineOwner* control, int line, long vox);
qrvlx::Status SC_UnassignVox(qrvlx::LineOwner* control, int line);

// Installs the primitives behind the line control's SC_ methods.
void ProvideScBusPrimitives();

}  // namespace dialogic

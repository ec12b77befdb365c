// The SC bus routing primitives behind the line control's SC_ methods: a trunk's or a
// voice channel's transmit time slot, and making one listen to a slot or stop. The
// board back end provides them; until it has, each SC_ method answers "not
// supported" through its control.
#pragma once

#include "channels/dxapi.h"

namespace qrvlx {

class LineOwner;

// Each returns the slot (transmit) or 0 (listen), or -1 on failure.
struct ScBusPrimitives {
  long (*TrunkTransmitSlot)(LineOwner* control, int line) = nullptr;
  long (*VoxTransmitSlot)(LineOwner* control, int voxLine) = nullptr;
  long (*TrunkListen)(LineOwner* control, int line, long slot, bool listen) = nullptr;
  long (*VoxListen)(LineOwner* control, int voxLine, long slot, bool listen) = nullptr;
};

// Installs the non-null primitives of `primitives`.
void ProvideScBusPrimitives(const ScBusPrimitives& primitives);
[[nodiscard]] const ScBusPrimitives& TheScBusPrimitives();

}  // namespace qrvlx

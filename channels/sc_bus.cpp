// The installed SC bus routing primitives.
#include "channels/sc_bus.h"

namespace qrvlx {

namespace {
// Every pointer starts null, which the SC_ methods answer as "not supported".
ScBusPrimitives g_primitives;
}  // namespace

// Only non-null entries overwrite, so a back end can install some primitives, and a later call
// cannot clear one by passing null.
void ProvideScBusPrimitives(const ScBusPrimitives& primitives) {
  if (primitives.TrunkTransmitSlot != nullptr) g_primitives.TrunkTransmitSlot = primitives.TrunkTransmitSlot;
  if (primitives.VoxTransmitSlot != nullptr) g_primitives.VoxTransmitSlot = primitives.VoxTransmitSlot;
  if (primitives.TrunkListen != nullptr) g_primitives.TrunkListen = primitives.TrunkListen;
  if (primitives.VoxListen != nullptr) g_primitives.VoxListen = primitives.VoxListen;
}

const ScBusPrimitives& TheScBusPrimitives() { return g_primitives; }

}  // namespace qrvlx

// The mailslot names of the request protocol.
#include "messaging/slot_names.h"

#include <cstdio>

#include "channels/async_slot.h"

namespace qrvlx::messaging {

std::string LineAsyncSlotName(int line) { return AsyncSlotName(line); }

std::string LineSyncSlotName(int line) {
  char name[64];
  std::snprintf(name, sizeof name, "\\\\.\\mailslot\\Quorvel\\Line%03d", line);
  return name;
}

}  // namespace qrvlx::messaging

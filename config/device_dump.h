// The device map as the start-up log shows it.
#pragma once

#include <string>

#include "config/device_map.h"

namespace config {

// Type text of the dump: "VOX ", "LSI ", ..., "ISDN", "IPLink" or "Unknown".
const char* DumpTypeName(std::int32_t type);

// "\n[Devices]\n" and one block per entry.
std::string DeviceMapDump(const DeviceMap& map);

// Writes the process-wide map's dump into the log (start-up with LogStartup).
void DumpDeviceMap();

}  // namespace config

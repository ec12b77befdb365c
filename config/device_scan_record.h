// The [DeviceScan] record of the settings file: the device map found at the last
// start, saved so that a changed installation is noticed at the next one.
//
// Keys "0", "1", ... hold "%s,%d,%d,%s,%d" (type name, first line, last line, bus
// name, first channel) per entry, then one "TAPI,%d,%d,TAPI,%d" key when TAPI
// reports line devices. Device names and VOX laws are not saved.
#pragma once

#include <string>
#include <vector>

#include "config/device_map.h"

namespace config {

inline constexpr const char* kDeviceScanSection = "DeviceScan";

// The values of keys "0", "1", ... for a map and the number of TAPI line devices.
std::vector<std::string> DeviceScanValues(const DeviceMap& map, int tapi_lines);

// True when the saved values (keys "0", "1", ... in order) describe the same map and
// TAPI line count.
bool DeviceScanMatches(const DeviceMap& map, int tapi_lines,
                       const std::vector<std::string>& saved);

// Writes the map into [DeviceScan] of the settings file, first deleting keys "0",
// "1", ... as long as they exist. False when the file could not be written.
[[nodiscard]] bool SaveDeviceScan(const DeviceMap& map, int tapi_lines);

// True when [DeviceScan] of the settings file describes another map or TAPI count.
bool DeviceScanChanged(const DeviceMap& map, int tapi_lines);

}  // namespace config

// Parsing one entry of the [Devices] (or [Boards]) section of the settings file.
//
// The value is a comma-separated list: DeviceType, first line, last line, device
// name, bus type (P or S), first channel, VOX default (A or M), for example
// VOX,1,4,dxxxB1,S,1,M. Blanks and tabs before the first field and blanks, tabs and
// extra commas between fields are skipped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/device_map.h"

namespace config {

inline constexpr int kDeviceEntryError = 30019;

struct ParsedDeviceEntry {
  DeviceEntry Entry;
  std::string TypeText;             // the DeviceType field as written
  char BusChar = ' ';               // the bus field's character, ' ' when missing
  std::vector<std::string> Errors;  // texts of error box 30019, in the order found
};

// Parses a value; the entry holds whatever was understood even when Errors is not
// empty (such an entry is still added to the map).
ParsedDeviceEntry ParseDeviceEntry(std::string_view key, std::string_view value);

// "Quorvl:[Devices]  %s=%s, %d, %d, %s, %c, %d\n" for a parsed entry.
std::string DeviceEntryLogLine(std::string_view key, const ParsedDeviceEntry& parsed);

// Type by the first three characters of the DeviceType field, any case; 0 if unknown.
std::int32_t DeviceTypeFromText(std::string_view text);

}  // namespace config

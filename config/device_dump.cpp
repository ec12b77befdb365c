// The device map as the start-up log shows it.
#include "config/device_dump.h"

#include <cstdio>

#include "common/log.h"

namespace config {

// Formats the device map as text for the start-up log, one block per entry with its type, channel
// range, line range, bus, device name and VOX law. DumpTypeName and DumpBusName turn the numeric
// codes into the texts used there, and DumpDeviceMap sends the result to the log.
const char* DumpTypeName(std::int32_t type) {
  switch (type) {
    case DEV_VOX: return "VOX ";
    case DEV_LSI: return "LSI ";
    case DEV_DTI: return "DTI ";
    case DEV_FAX: return "FAX ";
    case DEV_MSI: return "MSI ";
    case DEV_ISDN: return "ISDN";
    case DEV_IPLINK: return "IPLink";
    default: return "Unknown";
  }
}

namespace {

const char* DumpBusName(std::int32_t bus) {
  switch (bus) {
    case BUS_PEB: return "PEB";
    case BUS_SC: return "SC ";
    // Any value other than PEB and SC, including 0, prints as AEB.
    default: return "AEB";
  }
}

}  // namespace

std::string DeviceMapDump(const DeviceMap& map) {
  std::string out = "\n[Devices]\n";
  char buf[256];
  for (int i = 0; i < map.Count; ++i) {
    const DeviceEntry& e = map.Entries[static_cast<std::size_t>(i)];
    // The channels shown are those the first and last line of the range use.
    const int first_chan = e.FirstLine - e.FirstChannel + 1;
    const int last_chan = e.LastLine - e.FirstChannel + 1;
    std::snprintf(buf, sizeof buf,
                  "%2d) I/F Type = %s\n    Chan     = %-2d - %-2d\n    Line     = %-2d - %-2d"
                  "\n    Bus Type = %s\n    Device   = %s\n    Vox Type = %s\n",
                  i, DumpTypeName(e.Type), first_chan, last_chan, e.FirstLine, e.LastLine,
                  DumpBusName(e.Bus), e.DeviceName, e.VoxLaw == VOXLAW_ALAW ? "ALaw" : "MuLaw");
    out += buf;
  }
  return out;
}

void DumpDeviceMap() { LogPuts(DeviceMapDump(TheDeviceMap()).c_str()); }

}  // namespace config

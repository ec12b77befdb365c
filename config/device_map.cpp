// The device map and its lookups.
#include "config/device_map.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace config {

// Holds the device map in a fixed array of 80 entries filled in order. The lookups scan it from
// the start, so the first matching entry wins. Line ranges are inclusive, and channel numbers are
// derived from FirstChannel. The per-class summaries in Classes are only as current as the last
// RecordLineClasses call, which the builders make after filling the map.
bool DeviceMap::Add(const DeviceEntry& entry) {
  if (Count >= kMaxDeviceEntries) return false;
  Entries[static_cast<std::size_t>(Count++)] = entry;
  return true;
}

void DeviceMap::Clear() {
  // The entries are reset to defaults as well, not only the count.
  Entries = {};
  Count = 0;
  Classes = {};
}

DeviceMap& TheDeviceMap() {
  static DeviceMap map;
  return map;
}

void SetDeviceName(DeviceEntry& entry, const std::string& name) {
  // This leaves room for the NUL: a 40-character name keeps its first 31.
  const std::size_t n = std::min(name.size(), sizeof entry.DeviceName - 1);
  std::memcpy(entry.DeviceName, name.data(), n);
  entry.DeviceName[n] = '\0';
}

namespace {

bool Contains(const DeviceEntry& e, int line) { return line >= e.FirstLine && line <= e.LastLine; }

std::string ChannelName(const DeviceEntry& e, int line, char kind) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s%c%d", e.DeviceName, kind, line - e.FirstChannel + 1);
  return buf;
}

int HighestLastLine(const DeviceMap& map, std::int32_t mask) {
  int highest = 0;
  for (int i = 0; i < map.Count; ++i) {
    const DeviceEntry& e = map.Entries[static_cast<std::size_t>(i)];
    // Entries of type 0 match no mask, not even ~0.
    if ((e.Type & mask) != 0) highest = std::max(highest, static_cast<int>(e.LastLine));
  }
  return highest;
}

LineClass ClassOf(const DeviceMap& map, std::int32_t mask) {
  LineClass c;
  for (int i = 0; i < map.Count; ++i) {
    const DeviceEntry& e = map.Entries[static_cast<std::size_t>(i)];
    // Entries with LastLine below FirstLine are left out. Count adds up the lines of every
    // matching entry, so lines covered by two entries are counted twice; DTI 1-24 and DTI 25-48
    // give First 1, Last 48, Count 48.
    if ((e.Type & mask) == 0 || e.LastLine < e.FirstLine) continue;
    // First is taken from the first matching entry and then lowered by later ones.
    c.First = c.Count == 0 ? e.FirstLine : std::min(c.First, static_cast<int>(e.FirstLine));
    c.Last = std::max(c.Last, static_cast<int>(e.LastLine));
    c.Count += e.LastLine - e.FirstLine + 1;
  }
  return c;
}

}  // namespace

std::int32_t DeviceTypesOfLine(const DeviceMap& map, int line) {
  std::int32_t types = 0;
  for (int i = 0; i < map.Count; ++i) {
    const DeviceEntry& e = map.Entries[static_cast<std::size_t>(i)];
    if (Contains(e, line)) types |= e.Type;
  }
  return types;
}

const DeviceEntry* FindDeviceEntry(const DeviceMap& map, int line, std::int32_t mask) {
  for (int i = 0; i < map.Count; ++i) {
    const DeviceEntry& e = map.Entries[static_cast<std::size_t>(i)];
    if (Contains(e, line) && (e.Type & mask) != 0) return &e;
  }
  return nullptr;
}

std::string VoiceDeviceName(const DeviceMap& map, int line) {
  const DeviceEntry* e = FindDeviceEntry(map, line, DEV_VOX);
  return e ? ChannelName(*e, line, 'C') : std::string();
}

std::string InterfaceDeviceName(const DeviceMap& map, int line, std::int32_t mask) {
  const DeviceEntry* e = FindDeviceEntry(map, line, mask);
  if (!e) return {};
  // LSI entries use the voice board's channel names, so analog lines get C; all other interface
  // types get T.
  return ChannelName(*e, line, (e->Type & DEV_LSI) != 0 ? 'C' : 'T');
}

std::int32_t VoxLawOfLine(const DeviceMap& map, int line) {
  const DeviceEntry* e = FindDeviceEntry(map, line, DEV_VOX);
  return e ? e->VoxLaw : 0;
}

int HighestVoiceLine(const DeviceMap& map) { return HighestLastLine(map, DEV_VOX); }

int HighestLine(const DeviceMap& map) { return HighestLastLine(map, ~0); }

int BoardLineCount(const DeviceMap& map) {
  // Example: ISDN lines up to 30 and DTI lines up to 24 give 54; IPLink lines up to 60 raise that
  // to 60.
  const int count = HighestLastLine(map, DEV_ISDN) + HighestLastLine(map, DEV_LSI | DEV_DTI);
  // IPLink lines are board lines too: a map of IPLink lines alone still has them.
  const int iplink = HighestLastLine(map, DEV_IPLINK);
  return count > iplink ? count : iplink;
}

void RecordLineClasses(DeviceMap& map) {
  map.Classes.AnalogDti = ClassOf(map, DEV_LSI | DEV_DTI);
  map.Classes.Isdn = ClassOf(map, DEV_ISDN);
  map.Classes.IpLink = ClassOf(map, DEV_IPLINK);
}

}  // namespace config

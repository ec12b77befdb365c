// The device map: which board device serves each range of phone lines.
//
// Phone line numbers are the application's view; board devices have names such as
// dxxxB1C3 (voice channel 3 of voice board 1) or dtiB2T5 (time slot 5 of digital
// board 2). The map holds up to 80 entries in the order read or found; a line may be
// covered by several entries (typically a VOX entry for its voice channel and an
// interface entry for its LSI, DTI, ISDN or IPLink device). The process-wide map is
// TheDeviceMap(); the lookups take a map so they can be used on any.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace config {

// Device type bits.
inline constexpr std::int32_t DEV_VOX = 1;
inline constexpr std::int32_t DEV_LSI = 2;
inline constexpr std::int32_t DEV_DTI = 4;
inline constexpr std::int32_t DEV_FAX = 8;
inline constexpr std::int32_t DEV_MSI = 16;
inline constexpr std::int32_t DEV_ISDN = 32;
inline constexpr std::int32_t DEV_IPLINK = 64;

// Masks the callers search with.
inline constexpr std::int32_t DEV_INTERFACES = DEV_LSI | DEV_DTI | DEV_MSI | DEV_ISDN | DEV_IPLINK;
inline constexpr std::int32_t DEV_DIALOGIC_INTERFACES = DEV_LSI | DEV_DTI | DEV_MSI | DEV_ISDN;

// Bus types.
inline constexpr std::int32_t BUS_AEB = 1;
inline constexpr std::int32_t BUS_PEB = 2;
inline constexpr std::int32_t BUS_SC = 3;

// Default companding of 8-bit VOX.
inline constexpr std::int32_t VOXLAW_ALAW = 1;
inline constexpr std::int32_t VOXLAW_MULAW = 2;

inline constexpr int kMaxDeviceEntries = 80;

struct DeviceEntry {
  std::int32_t Type = 0;          // one DEV_* bit
  std::int32_t FirstLine = 0;
  std::int32_t LastLine = 0;
  std::int32_t Bus = 0;           // BUS_*
  std::int32_t FirstChannel = 0;  // line L uses channel L - FirstChannel + 1
  char DeviceName[32] = {};       // base name, e.g. dxxxB1 or dtiB1
  std::int32_t VoxLaw = 0;        // VOXLAW_*
};

// First line, last line and number of lines of one class of lines (0 when none).
struct LineClass {
  int First = 0;
  int Last = 0;
  int Count = 0;
};

// What GetPhonelineInfo reports per class, recorded when the map is built.
struct LineClasses {
  LineClass AnalogDti;  // LSI and DTI entries
  LineClass Isdn;
  LineClass IpLink;
};

struct DeviceMap {
  std::array<DeviceEntry, kMaxDeviceEntries> Entries{};
  int Count = 0;
  LineClasses Classes;

  // Appends an entry; false when the map is full (the entry is dropped).
  [[nodiscard]] bool Add(const DeviceEntry& entry);
  void Clear();
  bool Empty() const { return Count == 0; }
};

// The process-wide map, built at the first control's start-up.
DeviceMap& TheDeviceMap();

// Copies at most 31 characters of name into the entry.
void SetDeviceName(DeviceEntry& entry, const std::string& name);

// OR of the types of all entries whose range contains the line.
std::int32_t DeviceTypesOfLine(const DeviceMap& map, int line);

// First entry containing the line whose type is in mask; null when none.
const DeviceEntry* FindDeviceEntry(const DeviceMap& map, int line, std::int32_t mask);

// "%sC%d" from the line's first VOX entry; empty when there is none.
std::string VoiceDeviceName(const DeviceMap& map, int line);

// From the line's first entry of the interface mask: "%sC%d" for analog entries,
// "%sT%d" for the others; empty when there is none.
std::string InterfaceDeviceName(const DeviceMap& map, int line,
                                std::int32_t mask = DEV_INTERFACES);

// VOX law of the line's first VOX entry, 0 when none.
std::int32_t VoxLawOfLine(const DeviceMap& map, int line);

// The largest last line of the VOX entries (0 when none).
int HighestVoiceLine(const DeviceMap& map);

// The largest last line of all entries (0 when none); TAPI lines are numbered after it.
int HighestLine(const DeviceMap& map);

// Board line count of a map that was read, not scanned: the highest last line of the
// ISDN entries plus the highest last line of the analog and T1/E1 entries, and at
// least the highest last line of the IPLink entries.
int BoardLineCount(const DeviceMap& map);

// Works out the per-class first line, last line and count from the entries and stores
// them in map.Classes.
void RecordLineClasses(DeviceMap& map);

}  // namespace config

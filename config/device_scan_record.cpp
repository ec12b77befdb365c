// Formatting and comparing the [DeviceScan] record.
#include "config/device_scan_record.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace config {
namespace {

const char* SaveTypeName(std::int32_t type) {
  switch (type) {
    case DEV_VOX: return "VOX";
    case DEV_LSI: return "LSI";
    case DEV_DTI: return "DTI";
    case DEV_FAX: return "FAX";
    case DEV_MSI: return "MSI";
    case DEV_ISDN: return "ISDN";
    case DEV_IPLINK: return "IPLink";
    default: return "Unknown";
  }
}

const char* SaveBusName(std::int32_t bus) {
  switch (bus) {
    case BUS_AEB: return "AEB";
    case BUS_PEB: return "PEB";
    case BUS_SC: return "SC";
    default: return "Unknown";
  }
}

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Saved types are told apart by their first two characters.
std::int32_t SavedType(const std::string& text) {
  if (text.size() < 2) return 0;
  const char a = Lower(text[0]);
  const char b = Lower(text[1]);
  struct Prefix { char A, B; std::int32_t Type; };
  static constexpr Prefix kPrefixes[] = {{'v', 'o', DEV_VOX}, {'l', 's', DEV_LSI},
                                         {'d', 't', DEV_DTI}, {'f', 'a', DEV_FAX},
                                         {'m', 's', DEV_MSI}, {'i', 's', DEV_ISDN},
                                         {'i', 'p', DEV_IPLINK}};
  for (const Prefix& p : kPrefixes) {
    if (a == p.A && b == p.B) return p.Type;
  }
  return 0;
}

std::int32_t SavedBus(const std::string& text) {
  switch (text.empty() ? '\0' : Lower(text[0])) {
    case 'a': return BUS_AEB;
    case 'p': return BUS_PEB;
    case 's': return BUS_SC;
    default: return 0;
  }
}

// Splits on every comma and keeps empty pieces, so "a,,b" gives "a", "", "b" and an empty string
// gives one empty piece. The result is never empty, which lets IsTapi read parts[0] without a size
// check. When no comma is left, npos is passed as the length and the rest of the text is taken.
std::vector<std::string> SplitCommas(const std::string& value) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = value.find(',', start);
    // A comma at the end of the value yields a final empty piece.
    parts.push_back(value.substr(start, comma == std::string::npos ? comma : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return parts;
}

// A missing field reads as 0. strtol stops at the first non-digit, so "12x" reads as 12 and text
// without a leading number reads as 0.
int Number(const std::vector<std::string>& parts, std::size_t i) {
  return i < parts.size() ? static_cast<int>(std::strtol(parts[i].c_str(), nullptr, 10)) : 0;
}

// Any value whose first field starts with "ta" in any case is taken as the TAPI range, whatever
// its other fields hold.
bool IsTapi(const std::vector<std::string>& parts) {
  return parts[0].size() >= 2 && Lower(parts[0][0]) == 't' && Lower(parts[0][1]) == 'a';
}

}  // namespace

std::vector<std::string> DeviceScanValues(const DeviceMap& map, int tapi_lines) {
  std::vector<std::string> values;
  char buf[128];
  for (int i = 0; i < map.Count; ++i) {
    const DeviceEntry& e = map.Entries[static_cast<std::size_t>(i)];
    std::snprintf(buf, sizeof buf, "%s,%d,%d,%s,%d", SaveTypeName(e.Type), e.FirstLine,
                  e.LastLine, SaveBusName(e.Bus), e.FirstChannel);
    values.emplace_back(buf);
  }
  if (tapi_lines > 0) {
    // The TAPI range follows the last entry's last line.
    const int first =
        map.Count > 0 ? map.Entries[static_cast<std::size_t>(map.Count - 1)].LastLine + 1 : 1;
    std::snprintf(buf, sizeof buf, "TAPI,%d,%d,TAPI,%d", first, first + tapi_lines - 1, first);
    values.emplace_back(buf);
  }
  return values;
}

bool DeviceScanMatches(const DeviceMap& map, int tapi_lines,
                       const std::vector<std::string>& saved) {
  // Counts every saved value that is not a TAPI range, including those beyond the map, so a longer
  // saved list fails the count check at the end.
  int entries = 0;
  int saved_tapi = 0;
  bool same = true;
  for (const std::string& value : saved) {
    const std::vector<std::string> parts = SplitCommas(value);
    if (IsTapi(parts)) {
      // Recovers the line count as last minus first plus one, so "TAPI,9,12,TAPI,9" gives 4. A
      // later TAPI value replaces an earlier one.
      saved_tapi = Number(parts, 2) - Number(parts, 1) + 1;
      continue;
    }
    // Saved values past the map's count are not compared, but they are still counted below.
    if (entries < map.Count) {
      const DeviceEntry& e = map.Entries[static_cast<std::size_t>(entries)];
      // Fields missing from a short value read as 0, and a missing bus field gives bus 0.
      same = same && SavedType(parts[0]) == e.Type && Number(parts, 1) == e.FirstLine &&
             Number(parts, 2) == e.LastLine && SavedBus(parts.size() > 3 ? parts[3] : "") == e.Bus &&
             Number(parts, 4) == e.FirstChannel;
    }
    ++entries;
  }
  // When no TAPI value is saved, saved_tapi stays 0, which matches a tapi_lines of 0.
  return same && entries == map.Count && saved_tapi == tapi_lines;
}

}  // namespace config

// ---- the record in the settings file ----

#include "common/readprof.h"
#include "platform/kernel/ini.h"

namespace config {
namespace {

// Values of keys "0", "1", ... as long as they exist.
std::vector<std::string> ReadSavedValues() {
  // A key whose value comes back as this marker is treated as absent. Reading stops at the first
  // absent key, so keys after a gap are never read.
  static constexpr const char* kMissing = "\x01<missing>";
  std::vector<std::string> values;
  for (int i = 0;; ++i) {
    const std::string key = std::to_string(i);
    char buf[256];
    platform::GetPrivateProfileString(kDeviceScanSection, key.c_str(), kMissing, buf, sizeof buf,
                                      kIniFileName);
    if (std::string_view(buf) == kMissing) break;
    values.emplace_back(buf);
  }
  return values;
}

}  // namespace

bool SaveDeviceScan(const DeviceMap& map, int tapi_lines) {
  // Deletes only the keys read without a gap, by writing a null value to each, so leftover keys
  // from a longer earlier record do not survive the new one.
  const std::size_t saved = ReadSavedValues().size();
  bool ok = true;
  for (std::size_t i = 0; i < saved; ++i) {
    // The call comes before "&& ok", so every key is still written after a failure while ok keeps
    // any earlier failure.
    ok = platform::WritePrivateProfileString(kDeviceScanSection, std::to_string(i).c_str(),
                                             nullptr, kIniFileName) && ok;
  }
  const std::vector<std::string> values = DeviceScanValues(map, tapi_lines);
  for (std::size_t i = 0; i < values.size(); ++i) {
    ok = platform::WritePrivateProfileString(kDeviceScanSection, std::to_string(i).c_str(),
                                             values[i].c_str(), kIniFileName) && ok;
  }
  return ok;
}

bool DeviceScanChanged(const DeviceMap& map, int tapi_lines) {
  // Reads the file on every call. An absent section gives no values, which matches only an empty
  // map with no TAPI lines.
  return !DeviceScanMatches(map, tapi_lines, ReadSavedValues());
}

}  // namespace config

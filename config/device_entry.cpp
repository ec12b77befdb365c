// Parsing one entry of the [Devices] (or [Boards]) section.
#include "config/device_entry.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace config {
namespace {

// Parses one [Devices] value into a DeviceEntry. The value is split into fields, and each field
// fills one member by its position. Every field that cannot be understood adds an error text
// naming it, and parsing goes on. Type names are matched on three letters of the first field, the
// bus and VOX law on their first character, and numbers with strtol. Errors are collected rather
// than shown here, so the caller decides how to report them.
struct TypeName {
  const char* Name;
  std::int32_t Type;
};

// Compared on their first three characters only, so "ISDN" is "ISD...".
constexpr std::array<TypeName, 7> kTypeNames{{{"VOX", DEV_VOX},
                                              {"FAX", DEV_FAX},
                                              {"LSI", DEV_LSI},
                                              {"MSI", DEV_MSI},
                                              {"DTI", DEV_DTI},
                                              {"ISDN", DEV_ISDN},
                                              {"IPLINK", DEV_IPLINK}}};

// Example: " VOX,,1 ,4" splits into VOX, 1 and 4; the empty field between commas disappears, so a
// field cannot be skipped by leaving it empty.
bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ','; }

// Splits the value into fields, skipping runs of blanks, tabs and commas.
std::vector<std::string> Fields(std::string_view value) {
  std::vector<std::string> fields;
  std::size_t i = 0;
  while (i < value.size()) {
    while (i < value.size() && IsSeparator(value[i])) ++i;
    const std::size_t start = i;
    while (i < value.size() && !IsSeparator(value[i])) ++i;
    if (i > start) fields.emplace_back(value.substr(start, i - start));
  }
  return fields;
}

// Text that is not a number gives 0 and adds no error.
std::int32_t Number(const std::string& field) {
  return static_cast<std::int32_t>(std::strtol(field.c_str(), nullptr, 10));
}

std::string ErrorText(const char* what, std::string_view key, std::string_view value) {
  std::string text = "qrvlx.ini, [Devices]: Don't understand ";
  text += what;
  text += " in entry ";
  text += key;
  text += '=';
  text += value;
  return text;
}

}  // namespace

std::int32_t DeviceTypeFromText(std::string_view text) {
  // Shorter texts, including a missing type field, give 0.
  if (text.size() < 3) return 0;
  for (const TypeName& t : kTypeNames) {
    bool same = true;
    for (std::size_t i = 0; i < 3; ++i) {
      // Only the field is upper-cased, so the table names must stay upper case; "Iplink" and "IPL"
      // both give DEV_IPLINK.
      if (std::toupper(static_cast<unsigned char>(text[i])) != t.Name[i]) same = false;
    }
    if (same) return t.Type;
  }
  return 0;
}

ParsedDeviceEntry ParseDeviceEntry(std::string_view key, std::string_view value) {
  ParsedDeviceEntry parsed;
  DeviceEntry& e = parsed.Entry;
  const std::vector<std::string> f = Fields(value);
  auto field = [&f](std::size_t i) -> const std::string* { return i < f.size() ? &f[i] : nullptr; };

  if (const std::string* type = field(0)) parsed.TypeText = *type;
  e.Type = DeviceTypeFromText(parsed.TypeText);
  if (e.Type == 0) parsed.Errors.push_back(ErrorText("DeviceType", key, value));

  if (const std::string* first = field(1)) e.FirstLine = Number(*first);
  if (const std::string* last = field(2)) e.LastLine = Number(*last);
  if (const std::string* name = field(3)) SetDeviceName(e, *name);

  const std::string* bus = field(4);
  // Fields are never empty, so reading the first character is in range.
  const char bus_char = bus ? (*bus)[0] : '\0';
  if (bus_char == 'P' || bus_char == 'p') {
    e.Bus = BUS_PEB;
  } else if (bus_char == 'S' || bus_char == 's') {
    e.Bus = BUS_SC;
  } else {
    parsed.Errors.push_back(ErrorText("BusType", key, value));
  }
  // With no bus field, BusChar stays ' ', and that is what the log line prints.
  if (bus) parsed.BusChar = bus_char;

  // A missing first channel counts the channels from the entry's first line, which
  // is what every scanned entry does.
  const std::string* channel = field(5);
  e.FirstChannel = channel ? Number(*channel) : e.FirstLine;

  const std::string* law = field(6);
  // A missing law field defaults to mu-law without an error; only a field holding some other
  // letter is reported.
  const char law_char = law ? (*law)[0] : 'M';
  if (law_char == 'A' || law_char == 'a') {
    e.VoxLaw = VOXLAW_ALAW;
  } else if (law_char == 'M' || law_char == 'm') {
    e.VoxLaw = VOXLAW_MULAW;
  } else {
    e.VoxLaw = VOXLAW_MULAW;
    parsed.Errors.push_back(ErrorText("VoxDefault", key, value));
  }
  return parsed;
}

std::string DeviceEntryLogLine(std::string_view key, const ParsedDeviceEntry& parsed) {
  const DeviceEntry& e = parsed.Entry;
  // The key is copied because a string_view need not end in a NUL, which %s requires.
  const std::string k(key);
  char buf[512];
  std::snprintf(buf, sizeof buf, "Quorvl:[Devices]  %s=%s, %d, %d, %s, %c, %d\n", k.c_str(),
                parsed.TypeText.c_str(), e.FirstLine, e.LastLine, e.DeviceName, parsed.BusChar,
                e.FirstChannel);
  return buf;
}

}  // namespace config

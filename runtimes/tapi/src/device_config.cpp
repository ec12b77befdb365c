// Reading the line devices from tapi.ini.
#include "runtimes/tapi/src/device_config.h"

#include <cctype>
#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>

#include "platform/kernel/debug_output.h"
#include "platform/kernel/ini.h"
#include "platform/kernel/root.h"

namespace tapisim {
namespace {

// Keys, yes/no words, class names and section names all pass through this, so tapi.ini is
// case-insensitive for them; the cast to unsigned char keeps bytes above 0x7F from reaching
// std::tolower as negative values.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Only spaces and tabs are stripped, so a carriage return or other whitespace stays part of the
// text and makes a number or word fail to parse.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Decimal or 0x hexadecimal, the whole value.
std::optional<std::uint32_t> ParseNumber(std::string_view text) {
  // The text is trimmed here as well, so "  0x1C " parses to 28.
  text = Trim(text);
  int base = 10;
  // The hex prefix needs at least one digit after it: "0x" alone stays decimal and fails on the
  // 'x'.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // Empty text, a sign, trailing characters or a value above 0xFFFFFFFF (from_chars reports out of
  // range) all give nullopt, which ReadDevice turns into a rejected section.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Four words for each answer, in any case; anything else is nullopt so the caller can report the
// key.
std::optional<bool> ParseYesNo(std::string_view text) {
  const std::string v = Lower(Trim(text));
  if (v == "yes" || v == "on" || v == "1" || v == "true") return true;
  if (v == "no" || v == "off" || v == "0" || v == "false") return false;
  return std::nullopt;
}

// An empty value gives an empty list, after which lineGetID accepts no class; a trailing comma is
// accepted ("wave," gives ["wave"]), duplicates are kept, and one empty or unknown item such as in
// "wave/in,,comm" rejects the whole value.
std::optional<std::vector<std::string>> ParseClasses(std::string_view text) {
  std::vector<std::string> classes;
  while (!text.empty()) {
    const auto comma = text.find(',');
    const std::string item = Lower(Trim(text.substr(0, comma)));
    if (item != "wave/in" && item != "wave/out" && item != "wave" && item != "comm") return std::nullopt;
    classes.push_back(item);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  }
  return classes;
}

// One device from its section; the reason when a value does not parse.
std::optional<std::string> ReadDevice(const platform::ProfileSection& section, DeviceConfig& device) {
  bool open_modes_given = false;
  // The default is set before the loop so that a WaveClasses entry replaces it; the other defaults
  // come from DeviceConfig's member initializers.
  device.wave_classes = {"wave/in", "wave/out"};
  for (const auto& [raw_key, raw_value] : section.entries) {
    const std::string key = Lower(Trim(raw_key));
    const std::string_view value = Trim(raw_value);
    auto number = [&](std::uint32_t& out) -> bool {
      auto n = ParseNumber(value);
      if (n) out = *n;
      return n.has_value();
    };
    bool ok = true;
    // Keys may repeat within a section; each later entry overwrites the earlier value.
    if (key == "name") device.name = value;
    else if (key == "providerinfo") device.provider_info = value;
    else if (key == "switchinfo") device.switch_info = value;
    else if (key == "address") device.address = value;
    else if (key == "mediamodes") ok = number(device.media_modes) && device.media_modes != 0;
    else if (key == "openmediamodes") ok = open_modes_given = number(device.open_media_modes);
    else if (key == "monitordigitmodes") ok = number(device.monitor_digit_modes);
    else if (key == "idsize") ok = number(device.id_size) && device.id_size >= 1 && device.id_size <= 4;
    else if (key == "rings") ok = number(device.rings);
    else if (key == "waveclasses") {
      auto classes = ParseClasses(value);
      ok = classes.has_value();
      if (ok) device.wave_classes = std::move(*classes);
    } else if (key == "tonegeneration") {
      auto yes = ParseYesNo(value);
      ok = yes.has_value();
      if (ok) device.tone_generation = *yes;
    } else {
      // An unknown key rejects the whole section rather than being ignored.
      return "unknown key " + std::string(raw_key);
    }
    if (!ok) return std::string(raw_key) + "=" + std::string(value);
  }
  // Address is the only required key.
  if (device.address.empty()) return std::string("no Address");
  // Copied after the loop, so entry order does not matter: a section with only MediaModes=0x1C
  // ends with open_media_modes 0x1C.
  if (!open_modes_given) device.open_media_modes = device.media_modes;
  return std::nullopt;
}

}  // namespace

std::vector<DeviceConfig> ReadDeviceConfigs() {
  // A missing tapi.ini gives an empty list; the file is read whole and handed to the profile
  // parser.
  std::ifstream file(platform::WindowsDirectory() / "tapi.ini", std::ios::binary);
  if (!file) return {};
  std::ostringstream text;
  text << file.rdbuf();
  const platform::ParsedProfile profile = platform::ParseProfile(text.str());
  std::vector<DeviceConfig> devices;
  for (const platform::ProfileSection& section : profile.sections) {
    // Any section whose name starts with "line" in any case counts, in file order, and that order
    // becomes the device ids.
    if (Lower(section.name).rfind("line", 0) != 0) continue;
    DeviceConfig device;
    // A rejected section is reported and dropped, so every later device's id moves down by one.
    if (auto bad = ReadDevice(section, device)) {
      platform::OutputDebugString("tapi.ini: [" + std::string(section.name) + "] skipped: " + *bad + "\n");
      continue;
    }
    devices.push_back(std::move(device));
  }
  return devices;
}

}  // namespace tapisim

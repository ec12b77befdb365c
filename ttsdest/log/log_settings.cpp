// The log writer's settings: [Control] and [CompatibilityHacks] of qrvlx.ini.
#include <strings.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/kernel/ini.h"
#include "platform/kernel/root.h"
#include "ttsdest/log/log_file.h"

namespace ttsdest {
namespace {

constexpr const char* kSettingsFile = "qrvlx.ini";
// The machine root, as the settings write it.
constexpr const char* kMachineRootName = "C:\\QRvlx";

std::string Read(const char* section, const char* key, const char* default_value) {
  char value[260];
  platform::GetPrivateProfileString(section, key, default_value, value, sizeof value, kSettingsFile);
  return value;
}

bool IsYes(const std::string& value) { return strcasecmp(value.c_str(), "YES") == 0; }

// A folder named as the machine root is the root itself, created when missing; any
// other folder is a Linux path used as written.
std::string Folder(const std::string& value) {
  if (strcasecmp(value.c_str(), kMachineRootName) != 0) return value;
  std::filesystem::path root = platform::MachineRoot();
  std::error_code ignored;
  std::filesystem::create_directories(root, ignored);
  return root.string();
}

}  // namespace

LogSettings ReadLogSettings() {
  LogSettings s;
  const std::string home = Read("Control", "HomeDir", kMachineRootName);
  Folder(home);
  s.log_dir = Folder(Read("Control", "LogDir", home.c_str()));
  const std::string alternate = Read("CompatibilityHacks", "AlternateLogFile", "No");
  const bool second = !alternate.empty() && (alternate[0] == 'y' || alternate[0] == 'Y');
  s.file = s.log_dir + (second ? "/qrvlx2.log" : "/qrvlx.log");
  s.second_file = s.log_dir + (second ? "/qrvlx2old.log" : "/qrvlxold.log");
  s.append = IsYes(Read("Control", "LogFileAppend", "YES"));
  s.maximum_size = platform::GetPrivateProfileInt("Control", "MaxLogFileSize", 250000, kSettingsFile);
  s.buffered = IsYes(Read("Control", "LogBuffer", "YES"));
  s.force = IsYes(Read("Control", "LogForce", "NO"));
  s.startup = IsYes(Read("Control", "LogStartup", "NO"));
  return s;
}

}  // namespace ttsdest

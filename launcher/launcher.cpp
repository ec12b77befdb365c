// The launcher's decision: the product key under the machine's software key, or setup.
#include "launcher/launcher.h"

#include <cstring>

#include "platform/kernel/exec.h"
#include "platform/kernel/registry.h"

namespace launcher {
namespace {

constexpr std::string_view kSoftwarePrefix = "SOFTWARE\\";

int StartSetup() {
  // No path: Windows looks beside the launcher first, then in the current folder
  // (the CD's root). A failed start is as silent as a successful one.
  (void)platform::WinExec("SETUP.EXE", platform::SW_SHOWNORMAL);
  return 1;
}

}  // namespace

int Launch(std::string_view command_line) {
  char key_path[kKeyPathSize];
  // A command line that does not fit cannot name an installed product.
  if (kSoftwarePrefix.size() + command_line.size() >= sizeof key_path) return StartSetup();
  std::memcpy(key_path, kSoftwarePrefix.data(), kSoftwarePrefix.size());
  std::memcpy(key_path + kSoftwarePrefix.size(), command_line.data(), command_line.size());
  std::size_t length = kSoftwarePrefix.size() + command_line.size();
  // Only the blank itself: a trailing tab stays part of the name.
  while (length > 0 && key_path[length - 1] == ' ') --length;
  key_path[length] = '\0';

  platform::HKEY key = nullptr;
  if (platform::RegOpenKeyA(platform::HKEY_LOCAL_MACHINE, key_path, &key) == platform::reg::ERROR_SUCCESS) {
    platform::RegCloseKey(key);
    return 0;
  }
  return StartSetup();
}

}  // namespace launcher

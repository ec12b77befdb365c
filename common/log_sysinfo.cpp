// The system information dump of the start-up log.
#include "common/log.h"
#include "platform/kernel/sysinfo.h"

namespace {

// Splits a 32-bit value into its upper and lower 16 bits for the dump, so 0x00050001 prints as
// "0x0005 0001".
unsigned long High(platform::DWORD v) { return v >> 16; }
unsigned long Low(platform::DWORD v) { return v & 0xFFFF; }

}  // namespace

// Asks the platform once, on the first call, and keeps the answer in a function-local static; when
// the version query fails the answer is false.
bool IsWindowsNT() {
  static const bool nt = [] {
    auto version = platform::GetVersionEx();
    return version && version->platform_id == platform::VER_PLATFORM_WIN32_NT;
  }();
  return nt;
}

// Each of the four queries is logged on its own: a failed one writes its error code in place of
// the value, and the dump goes on with the next query.
void LogSysInfo() {
  if (auto version = platform::GetVersionEx()) {
    LogPrintf("SysInfo:Version:\n");
    LogPrintf("         Major Version 0x%04lx %04lx\n", High(version->major), Low(version->major));
    LogPrintf("         Minor Version 0x%04lx %04lx\n", High(version->minor), Low(version->minor));
    LogPrintf("         Build Number  0x%04lx %04lx\n", High(version->build), Low(version->build));
    // No line end here: the platform name chosen by the switch below finishes this line.
    LogPrintf("         Platform ID   0x%04lx %04lx", High(version->platform_id),
              Low(version->platform_id));
    switch (version->platform_id) {
      case platform::VER_PLATFORM_WIN32s: LogPrintf("Win32s\n"); break;
      case platform::VER_PLATFORM_WIN32_WINDOWS: LogPrintf("Windows 95\n"); break;
      case platform::VER_PLATFORM_WIN32_NT: LogPrintf("Windows NT\n"); break;
      default: LogPrintf("Unknown Windows type\n"); break;
    }
    // The additional text is written only when the platform returned some.
    if (!version->additional.empty()) {
      LogPrintf("         Additional Info \"%s\"\n", version->additional.c_str());
    }
  } else {
    LogPrintf("SysInfo:Version = Error %ld\n", static_cast<long>(version.error()));
  }
  if (auto name = platform::GetComputerName()) {
    LogPrintf("SysInfo:ComputerName = \"%s\"\n", name->c_str());
  } else {
    LogPrintf("SysInfo:ComputerName = Error %ld\n", static_cast<long>(name.error()));
  }
  if (auto dir = platform::GetWindowsDirectory()) {
    LogPrintf("SysInfo:Windows Directory = \"%s\"\n", dir->c_str());
  } else {
    LogPrintf("SysInfo:Windows Directory = Error %ld\n", static_cast<long>(dir.error()));
  }
  if (auto dir = platform::GetSystemDirectory()) {
    LogPrintf("SysInfo:Windows System Directory = \"%s\"\n", dir->c_str());
  } else {
    LogPrintf("SysInfo:Windows System Directory = Error %ld\n", static_cast<long>(dir.error()));
  }
}

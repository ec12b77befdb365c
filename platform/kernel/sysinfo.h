// System and module information: the version of the running system, the
// computer's name, the Windows and system directories, and where modules live.
//
// On Linux the version is the kernel release (major.minor.patch, the rest of the
// release and the build text as the additional information), the platform counts
// as the NT family, the Windows directory is the machine root's, and the system
// directory is the folder of the C library.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/kernel/last_error.h"

namespace platform {

inline constexpr DWORD VER_PLATFORM_WIN32s = 0;
inline constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct OsVersionInfo {
  DWORD major = 0;
  DWORD minor = 0;
  DWORD build = 0;
  DWORD platform_id = VER_PLATFORM_WIN32_NT;
  std::string additional;  // the service-pack text's place
};

[[nodiscard]] std::expected<OsVersionInfo, DWORD> GetVersionEx();
[[nodiscard]] std::expected<std::string, DWORD> GetComputerName();
[[nodiscard]] std::expected<std::string, DWORD> GetWindowsDirectory();
[[nodiscard]] std::expected<std::string, DWORD> GetSystemDirectory();

// The file of the loaded module (executable or shared library) holding `address`.
[[nodiscard]] std::expected<std::filesystem::path, DWORD> ModuleFileName(const void* address);

// The folder this platform library was loaded from. The product's libraries are
// installed beside it, in a build tree as after an install.
[[nodiscard]] std::expected<std::filesystem::path, DWORD> PlatformLibraryDirectory();

// The directories the dynamic loader searches after a module's own run paths:
// LD_LIBRARY_PATH, then /etc/ld.so.conf's directories, then the system defaults.
std::vector<std::filesystem::path> LibrarySearchDirectories();

}  // namespace platform

// The machine root: the one directory under which everything machine-wide lives.
//
// QRVLX_ROOT names it (default ~/.qrvlx). Its "windows" folder is the Windows
// directory where the settings file is searched, its "registry" folder holds the
// registry stand-in, and every named kernel object (mutex, shared memory, mailslot,
// window, atom) carries a tag derived from the root, so two roots never see each
// other's objects. The root is read from the environment on every call: a test
// that points QRVLX_ROOT elsewhere gets a new machine.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// The root directory, created if missing.
std::filesystem::path MachineRoot();

// The root as the environment names it, before it is made or resolved; and whether
// the environment still names it so, a check that reads no disk and makes no copy,
// for caches of paths under the root.
std::filesystem::path RootName();
bool RootNamedAs(const std::filesystem::path& named);

// <root>/windows and <root>/registry, created if missing.
std::filesystem::path WindowsDirectory();
std::filesystem::path RegistryDirectory();

// Sixteen hex digits that identify the root; scopes kernel object names.
std::string RootTag();

// A name for a kernel object of the given kind ("mutex", "shm", "mslot", ...) that
// is unique within the root and short enough for every Linux namespace it is used in
// (POSIX shared memory, abstract Unix sockets): at most 100 characters, made of
// letters, digits, '-', '_' and '.'.
std::string KernelObjectName(std::string_view kind, std::string_view name);
// The same for a root the caller has looked up already (MachineRoot()).
std::string KernelObjectName(std::string_view kind, std::string_view name, const std::filesystem::path& root);

}  // namespace platform

// The product's COM servers in the machine's class registry.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace setup {

// Calls each server's DllRegisterServer. If one fails, the ones before it are
// unregistered again and the error names the failing library.
[[nodiscard]] std::expected<void, std::string> RegisterServers(const std::vector<std::filesystem::path>& servers);

// Calls each server's DllUnregisterServer; what a server leaves behind is for
// RemoveClassesOf.
void UnregisterServers(const std::vector<std::filesystem::path>& servers);

// Removes every class key whose in-process server is one of the product's
// libraries lying in one of `folders` or no longer existing anywhere, with the
// ProgID keys that name those classes. A server's own unregistration may keep its
// class key (the audio destination keeps it while it has a Transfer key); this takes
// it. Returns how many class keys were removed.
int RemoveClassesOf(const std::vector<std::filesystem::path>& folders);

}  // namespace setup

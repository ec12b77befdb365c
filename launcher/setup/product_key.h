// The product key under HKEY_LOCAL_MACHINE\SOFTWARE: where the product is installed.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace setup {

struct ProductRecord {
  std::optional<std::string> install_dir;
  std::optional<std::string> settings_written;  // the settings text setup wrote, if it did
};

// The version of this distribution, as the product key records it.
[[nodiscard]] std::string_view ProductVersion();

// The product key's values, or nothing when the product is not registered.
[[nodiscard]] std::optional<ProductRecord> ReadProductKey();

// Creates or rewrites the key: InstallDir, Version and, when given, the settings
// text written (otherwise that value is removed).
[[nodiscard]] std::expected<void, std::string> WriteProductKey(const std::filesystem::path& install_dir,
                                                               const std::optional<std::string>& settings_written);

// Removes the product key, and the vendor's key when nothing else is left in it.
void DeleteProductKey();

}  // namespace setup

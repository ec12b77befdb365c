// Reading and writing the product key.
#include "launcher/setup/product_key.h"

#include "launcher/setup/product.h"
#include "platform/kernel/registry.h"

namespace setup {
namespace {

namespace registry = platform::registry;

// Joins a name under the machine's SOFTWARE key; for example, kProductKey gives
// "HKEY_LOCAL_MACHINE\SOFTWARE\Quorvel\Qrvlx".
std::string SoftwareKey(std::string_view name) { return "HKEY_LOCAL_MACHINE\\SOFTWARE\\" + std::string(name); }

}  // namespace

std::string_view ProductVersion() { return QRVLX_VERSION; }

std::optional<ProductRecord> ReadProductKey() {
  const std::string key = SoftwareKey(kProductKey);
  // Only a missing key means "not registered"; a key whose values are gone still yields a record,
  // with empty optionals in those fields.
  if (!registry::KeyExists(key)) return std::nullopt;
  return ProductRecord{registry::GetString(key, kInstallDirValue), registry::GetString(key, kSettingsValue)};
}

std::expected<void, std::string> WriteProductKey(const std::filesystem::path& install_dir,
                                                 const std::optional<std::string>& settings_written) {
  const std::string key = SoftwareKey(kProductKey);
  if (!registry::CreateKey(key)) return std::unexpected("cannot create the registry key " + key);
  // The values are written in turn, each only if the one before succeeded, so result holds the
  // first failure and the later values stay unwritten.
  platform::DWORD result = registry::SetString(key, kInstallDirValue, install_dir.string());
  if (result == platform::ERROR_SUCCESS) result = registry::SetString(key, kVersionValue, ProductVersion());
  if (result == platform::ERROR_SUCCESS) {
    if (settings_written) {
      result = registry::SetString(key, kSettingsValue, *settings_written);
    } else if (registry::GetValue(key, kSettingsValue)) {
      result = registry::DeleteValue(key, kSettingsValue);
    }
  }
  if (result != platform::ERROR_SUCCESS) return std::unexpected("cannot write the registry key " + key);
  return {};
}

void DeleteProductKey() {
  (void)registry::DeleteTree(SoftwareKey(kProductKey));
  const std::string vendor = SoftwareKey(kVendorKey);
  // The vendor key goes only when, after the product tree is deleted, it holds neither subkeys nor
  // values, so anything else under it keeps it alive.
  if (registry::SubKeys(vendor).empty() && registry::ValueNames(vendor).empty()) {
    (void)registry::DeleteKey(vendor);
  }
}

}  // namespace setup

// Registering and removing the product's COM servers.
#include "launcher/setup/registration.h"

#include <algorithm>
#include <set>

#include "launcher/setup/distribution.h"
#include "platform/com/com.h"
#include "platform/kernel/registry.h"

namespace setup {
namespace {

// Each class is a subkey of this key, named by its CLSID.
constexpr std::string_view kClassesKey = "HKEY_CLASSES_ROOT\\CLSID";

bool IsWithin(const fs::path& inner, const fs::path& outer) {
  // This is a prefix test over path elements. /opt/q/lib/x.so is within /opt/q, but /opt/qq/x.so
  // is not, because "qq" and "q" are different elements.
  return std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end()).first == outer.end();
}

// Whether a registered server path belongs to the product in `folders`, or is a
// product library that is gone (an installation removed by hand).
bool IsOurs(const fs::path& server, const std::vector<fs::path>& folders) {
  if (!IsServerFileName(server.filename().string())) return false;
  std::error_code ec;
  // A product library name whose file is gone counts as ours wherever it pointed, so classes left
  // by a folder deleted by hand are taken too.
  if (!fs::exists(server, ec)) return true;
  return std::any_of(folders.begin(), folders.end(), [&](const fs::path& f) { return IsWithin(server, f); });
}

}  // namespace

std::expected<void, std::string> RegisterServers(const std::vector<fs::path>& servers) {
  for (std::size_t i = 0; i < servers.size(); ++i) {
    const platform::HRESULT hr = platform::RegisterServerLibrary(servers[i].string());
    if (hr != platform::S_OK) {
      // Only servers[0..i), the ones already registered, are undone; the failing server itself is
      // not unregistered.
      UnregisterServers({servers.begin(), servers.begin() + static_cast<std::ptrdiff_t>(i)});
      char code[16];
      // The HRESULT is shown as zero-padded eight-digit hex inside the error text.
      std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
      return std::unexpected("cannot register " + servers[i].string() + " (" + code + ")");
    }
  }
  return {};
}

void UnregisterServers(const std::vector<fs::path>& servers) {
  for (const fs::path& server : servers) (void)platform::UnregisterServerLibrary(server.string());
}

int RemoveClassesOf(const std::vector<fs::path>& folders) {
  std::set<std::string> removed;
  for (const std::string& clsid : platform::registry::SubKeys(kClassesKey)) {
    const std::string key = std::string(kClassesKey) + "\\" + clsid;
    // The server path is the unnamed default value of InProcServer32; a class without it is
    // skipped.
    std::optional<std::string> server = platform::registry::GetString(key + "\\InProcServer32", "");
    if (!server || !IsOurs(*server, folders)) continue;
    // Only classes whose key was actually deleted are recorded, so their ProgIDs go and the count
    // returned matches the deletions.
    if (platform::registry::DeleteTree(key) == platform::ERROR_SUCCESS) removed.insert(clsid);
  }
  // With no class removed, the full scan of the classes root for ProgIDs is skipped.
  if (removed.empty()) return 0;
  // ProgIDs are keys directly under the classes root whose CLSID names a class.
  for (const std::string& name : platform::registry::SubKeys("HKEY_CLASSES_ROOT")) {
    const std::string key = "HKEY_CLASSES_ROOT\\" + name;
    std::optional<std::string> clsid = platform::registry::GetString(key + "\\CLSID", "");
    // A ProgID goes only when its CLSID text exactly equals the subkey name of a removed class.
    if (clsid && removed.contains(*clsid)) (void)platform::registry::DeleteTree(key);
  }
  return static_cast<int>(removed.size());
}

}  // namespace setup

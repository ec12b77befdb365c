// Finding the tree setup belongs to and checking that it is complete.
#include "launcher/setup/distribution.h"

#include <optional>
#include <system_error>

namespace setup {
namespace {

// Where a library of the tree may be: the public and the private library folder.
std::optional<fs::path> FindLibrary(const fs::path& root, std::string_view file) {
  for (const fs::path& folder : {root / "lib", root / "lib" / "qrvlx"}) {
    std::error_code ec;
    if (fs::is_regular_file(folder / file, ec)) return folder / file;
  }
  return std::nullopt;
}

// The standard prompt files, in the same place in an installed and a build tree;
// 32 kbit/s first, as the settings file names one set.
constexpr std::array<std::string_view, 2> kPromptFolders = {"share/qrvlx/prompts/32k", "share/qrvlx/prompts/24k"};
constexpr std::array<std::string_view, 2> kPromptFiles = {"D.ipf", "S.ipf"};

std::optional<fs::path> FindPrompts(const fs::path& root) {
  for (std::string_view folder : kPromptFolders) {
    bool complete = true;
    for (std::string_view file : kPromptFiles) {
      std::error_code ec;
      complete = complete && fs::is_regular_file(root / folder / file, ec);
    }
    if (complete) return root / folder;
  }
  return std::nullopt;
}

}  // namespace

std::expected<fs::path, std::string> OwnTree() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::unexpected("cannot tell where the setup program lies: " + ec.message());
  for (fs::path folder = self.parent_path().parent_path(); !folder.empty(); folder = folder.parent_path()) {
    if (fs::is_directory(folder / "lib", ec)) return folder;
    if (folder == folder.root_path()) break;
  }
  return std::unexpected("no distribution holds the setup program " + self.string());
}

std::expected<Distribution, std::string> Inspect(const fs::path& root) {
  Distribution dist{root, {}, {}};
  for (const ServerLibrary& server : kServerLibraries) {
    std::optional<fs::path> path = FindLibrary(root, server.file);
    if (path) {
      dist.servers.push_back(*path);
    } else if (server.required) {
      return std::unexpected(std::string(server.file));
    }
  }
  for (std::string_view library : kRequiredLibraries) {
    if (!FindLibrary(root, library)) return std::unexpected(std::string(library));
  }
  std::optional<fs::path> prompts = FindPrompts(root);
  if (!prompts) return std::unexpected("the prompt files D.ipf and S.ipf");
  dist.prompts = *prompts;
  return dist;
}

std::vector<fs::path> ServersIn(const fs::path& root) {
  std::vector<fs::path> servers;
  for (const ServerLibrary& server : kServerLibraries) {
    if (std::optional<fs::path> path = FindLibrary(root, server.file)) servers.push_back(*path);
  }
  return servers;
}

bool IsServerFileName(std::string_view file) {
  for (const ServerLibrary& server : kServerLibraries) {
    if (server.file == file) return true;
  }
  return false;
}

}  // namespace setup

// The distribution setup installs: the tree it belongs to and what must be in it.
//
// The tree is the nearest folder above the setup program that holds a lib folder:
// the build tree (setup in bin/) and an installation (setup in lib/qrvlx/) alike.
// Libraries may sit in lib/ or in the private lib/qrvlx/; both are searched.
#pragma once

#include <array>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace setup {

namespace fs = std::filesystem;

// The folders of a tree that make up the distribution; the rest (a build tree's
// object files) is not copied.
inline constexpr std::array<std::string_view, 4> kDistributionFolders = {"bin", "lib", "include", "share"};

struct ServerLibrary {
  std::string_view file;
  bool required;
};
// Every COM server the product may ship; the optional ones come with later parts.
inline constexpr std::array<ServerLibrary, 4> kServerLibraries = {{
    {"libqrvlx.so", true},
    {"libverbsapi.so", false},
    {"libttsdest.so", false},
    {"libspeech.so", false},
}};
// Libraries the servers cannot load without.
inline constexpr std::array<std::string_view, 1> kRequiredLibraries = {"libqrvlx_platform.so"};

struct Distribution {
  fs::path root;
  std::vector<fs::path> servers;  // present server libraries, absolute
  fs::path prompts;               // the folder of the standard prompt files D and S
};

// The tree the running setup program belongs to.
[[nodiscard]] std::expected<fs::path, std::string> OwnTree();

// Checks that `root` holds a complete distribution; the error names the first file
// that is missing.
[[nodiscard]] std::expected<Distribution, std::string> Inspect(const fs::path& root);

// The server libraries present under `root`, complete or not (for removal).
[[nodiscard]] std::vector<fs::path> ServersIn(const fs::path& root);

// Whether `file` is the name of one of the product's server libraries.
[[nodiscard]] bool IsServerFileName(std::string_view file);

}  // namespace setup

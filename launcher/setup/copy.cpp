// The copy of a distribution into its installation folder, through a temporary sibling.
#include "launcher/setup/copy.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "launcher/setup/distribution.h"

namespace setup {
namespace {

// A temporary folder removed when the object goes, unless it was kept.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(fs::path path) : path_(std::move(path)) {}
  ~TemporaryFolder() {
    if (!path_.empty()) {
      std::error_code ec;
      fs::remove_all(path_, ec);
    }
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const fs::path& path() const { return path_; }
  void Keep() { path_.clear(); }

 private:
  fs::path path_;
};

bool IsWithin(const fs::path& inner, const fs::path& outer) {
  return std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end()).first == outer.end();
}

// Whether `target` holds every entry of the distribution folders of `tree` alike:
// the same links, files of the same size.
bool HoldsSameDistribution(const fs::path& tree, const fs::path& target) {
  std::error_code ec;
  for (std::string_view folder : kDistributionFolders) {
    const fs::path from = tree / folder;
    if (!fs::is_directory(from, ec)) continue;
    for (auto it = fs::recursive_directory_iterator(from, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      const fs::path there = target / it->path().lexically_relative(tree);
      const fs::file_status mine = it->symlink_status(ec);
      const fs::file_status theirs = fs::symlink_status(there, ec);
      if (mine.type() != theirs.type()) return false;
      if (fs::is_symlink(mine) && fs::read_symlink(it->path(), ec) != fs::read_symlink(there, ec)) return false;
      if (fs::is_regular_file(mine) && fs::file_size(it->path(), ec) != fs::file_size(there, ec)) return false;
    }
    if (ec) return false;
  }
  return true;
}

std::expected<fs::path, std::string> MakeSibling(const fs::path& target) {
  // Hidden beside the target, so the rename stays on one file system.
  std::string name = target.filename().string();
  name.insert(0, 1, '.');
  name.append(".setup-XXXXXX");
  std::string pattern = (target.parent_path() / name).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    return std::unexpected("cannot write in " + target.parent_path().string() + ": " + std::strerror(errno));
  }
  return fs::path(pattern);
}

}  // namespace

std::expected<CopyOutcome, std::string> CopyDistribution(const fs::path& tree, const fs::path& target) {
  std::error_code ec;
  if (IsWithin(target, tree) || IsWithin(tree, target)) {
    return std::unexpected(target.string() + " overlaps the distribution in " + tree.string());
  }
  const fs::file_status status = fs::status(target, ec);
  if (fs::exists(status)) {
    if (!fs::is_directory(status)) return std::unexpected(target.string() + " exists and is not a folder");
    // An empty folder is replaced by the copy in one step (rename below).
    if (!fs::is_empty(target, ec)) {
      if (HoldsSameDistribution(tree, target)) return CopyOutcome::kAlreadyThere;
      return std::unexpected(target.string() + " is not empty and holds something else");
    }
  }
  if (!fs::is_directory(target.parent_path(), ec)) {
    return std::unexpected("the folder " + target.parent_path().string() + " does not exist");
  }

  auto sibling = MakeSibling(target);
  if (!sibling) return std::unexpected(sibling.error());
  TemporaryFolder staging(*sibling);
  for (std::string_view folder : kDistributionFolders) {
    if (!fs::is_directory(tree / folder, ec)) continue;
    fs::copy(tree / folder, staging.path() / folder, fs::copy_options::recursive | fs::copy_options::copy_symlinks,
             ec);
    if (ec) return std::unexpected("cannot copy " + (tree / folder).string() + ": " + ec.message());
  }
  // mkdtemp made the folder private; the installation is for everyone.
  fs::permissions(staging.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec, ec);
  // rename() replaces an empty folder in one step and refuses any other.
  if (::rename(staging.path().c_str(), target.c_str()) != 0) {
    return std::unexpected("cannot put the copy in place at " + target.string() + ": " + std::strerror(errno));
  }
  staging.Keep();
  return CopyOutcome::kCopied;
}

}  // namespace setup

// Copying a distribution to its installation folder, whole or not at all.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace setup {

enum class CopyOutcome {
  kCopied,          // the folder was made with the distribution in it
  kAlreadyThere,    // the folder holds this distribution already: nothing copied
};

// Copies the distribution folders of `tree` (links kept as links) into `target`.
// The copy is made in a temporary sibling of `target` and renamed into place at
// the end, so `target` either does not change or holds the whole copy. `target`
// must be absent, an empty folder, or a folder holding the same distribution, and
// must not lie inside `tree`. The error says why nothing was copied.
[[nodiscard]] std::expected<CopyOutcome, std::string> CopyDistribution(const std::filesystem::path& tree,
                                                                       const std::filesystem::path& target);

}  // namespace setup

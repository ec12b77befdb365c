// The setup program's two jobs: install (register the tree, or copy it first) and
// remove. Each tells the person what it did through the prompter and returns the
// program's exit code.
#pragma once

#include <filesystem>
#include <optional>

namespace setup {

enum ExitCode : int {
  kDone = 0,
  kUsage = 2,                // the command line was not understood
  kIncompleteDistribution = 3,  // a file of the distribution is missing; nothing changed
  kBadTarget = 4,            // the installation folder cannot be used; nothing changed
  kRegistrationFailed = 5,   // the machine's registry refused; everything undone
};

// Registers the tree setup belongs to; with a prefix, copies that tree there first
// and registers the copy.
ExitCode Install(const std::optional<std::filesystem::path>& prefix);

// Removes the product's registration, product key and the settings file setup
// wrote (if nobody changed it). The files of the installation stay.
ExitCode Uninstall();

}  // namespace setup

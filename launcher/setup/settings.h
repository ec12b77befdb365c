// The settings file the installation starts with: qrvlx.ini naming the prompts.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace setup {

// The text of a settings file that declares the standard prompt files D and S
// found in `prompts`.
[[nodiscard]] std::string SettingsText(const std::filesystem::path& prompts);

// The settings file of the machine root's Windows folder, whatever the case of its
// name, or nothing when there is none.
[[nodiscard]] std::optional<std::filesystem::path> ExistingSettingsFile();

// Writes `text` as the Windows folder's qrvlx.ini unless a settings file is there
// already (never overwritten). Returns whether it wrote one.
[[nodiscard]] std::expected<bool, std::string> WriteSettingsIfMissing(const std::string& text);

// Removes the settings file if its text is still `text`; returns whether it did.
bool RemoveSettingsIfUnchanged(const std::string& text);

}  // namespace setup

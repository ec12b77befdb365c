// The product as the machine's registry knows it: one key, fixed here.
#pragma once

#include <string_view>

namespace setup {

// Under HKEY_LOCAL_MACHINE\SOFTWARE; the launcher is given this name on the CD.
inline constexpr std::string_view kProductKey = "Quorvel\\Qrvlx";
// The vendor's key above it, removed with the product when nothing else is in it.
inline constexpr std::string_view kVendorKey = "Quorvel";
inline constexpr std::string_view kProductName = "Quorvel QRVLX";
inline constexpr std::string_view kCaption = "Quorvel Setup";

// The values of the product key.
inline constexpr std::string_view kInstallDirValue = "InstallDir";
inline constexpr std::string_view kVersionValue = "Version";
// The settings file's text when setup wrote it, so that removal takes away only
// a file nobody has changed since.
inline constexpr std::string_view kSettingsValue = "SettingsWritten";

}  // namespace setup

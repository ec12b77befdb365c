// Reading the device map from the settings file: the [Devices] section, else
// [Boards], with the "Confirm Device Definition" dialog.
#pragma once

#include "platform/ui/prompter.h"

namespace config {

// Result bits of the confirmation dialog.
inline constexpr int kDeviceDialogUse = 0x1;       // OK, and closing the dialog
inline constexpr int kDeviceDialogDontShow = 0x2;  // "Do Not Show This Screen Again" ticked

// The dialog as data.
platform::ui::Dialog ConfirmDevicesDialog();

// Shows the dialog through the process's prompter and returns its result bits; a
// ticked box writes ShowDeviceDialog=no into [Control] of the settings file.
int ShowConfirmDevicesDialog();

// Handler of [Devices] and [Boards] entries for ReadSection: logs, parses, shows
// error box 30019 for what it does not understand and adds the entry to the
// process-wide map.
void DevicesSectionEntry(const char* key, const char* value);

// Fills the process-wide map from [Devices] or else [Boards] (the map is left empty
// when neither has entries: the first line count then scans the boards) and records
// the per-class line counts.
void ReadDeviceMap();

}  // namespace config

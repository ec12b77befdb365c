// Reading the device map from the settings file.
#include "config/device_config.h"

#include "common/log.h"
#include "common/readprof.h"
#include "config/device_entry.h"
#include "config/device_map.h"
#include "platform/kernel/ini.h"

namespace config {
namespace {

// Decides whether the device map comes from [Devices] (or else [Boards]) and reads it into the
// process-wide map. When [Devices] has keys and ShowDeviceDialog is set, the operator first sees a
// confirmation dialog whose tick box turns that dialog off in the settings file. Each entry is
// then logged, parsed and appended, and its parse errors are shown one box each. kDontShowCheck is
// the id of that tick box.
constexpr int kDontShowCheck = 1;

bool SectionHasKeys(const char* section) {
  char names[4096];
  platform::GetPrivateProfileString(section, nullptr, "", names, sizeof names, kIniFileName);
  // With a null key the call lists the section's key names, so an empty first byte means the
  // section has no keys or does not exist.
  return names[0] != '\0';
}

}  // namespace

platform::ui::Dialog ConfirmDevicesDialog() {
  platform::ui::Dialog d;
  d.kind = "DLGCONFIRMDEVICES";
  d.title = "Confirm Device Definition";
  d.lines = {"A \"[Devices]\" Section has been found in the \"QRVLX.INI\" file. This will be used "
             "as your hardware configuration.  Remove the \"[Devices]\" section from "
             "\"QRVLX.INI\" to allow automatic hardware detection."};
  d.buttons = {{platform::ui::IDOK, "Ok"}};
  d.default_button = platform::ui::IDOK;
  d.checks = {{kDontShowCheck, "Do Not Show This Screen Again", false}};
  return d;
}

int ShowConfirmDevicesDialog() {
  const platform::ui::Answer answer = platform::ui::ShowDialog(ConfirmDevicesDialog());
  // The dialog has only the one button; closing it counts as OK.
  int result = kDeviceDialogUse;
  // The answer may carry no check states, and then the box counts as unticked.
  if (!answer.checks.empty() && answer.checks[0]) result |= kDeviceDialogDontShow;
  if (result & kDeviceDialogDontShow) {
    if (!platform::WritePrivateProfileString("Control", "ShowDeviceDialog", "no", kIniFileName)) {
      LogPrintf("Quorvl:Cannot write ShowDeviceDialog=no to %s\n", kIniFileName);
    }
    // The in-memory setting is cleared even when the write failed, so the dialog stays off for the
    // rest of the process.
    g_Control.ShowDeviceDialog = 0;
  }
  return result;
}

void DevicesSectionEntry(const char* key, const char* value) {
  LogPrintf("Quorvl:[Devices]  %s=%s\n", key, value);
  const ParsedDeviceEntry parsed = ParseDeviceEntry(key, value);
  LogPuts(DeviceEntryLogLine(key, parsed).c_str());
  for (const std::string& error : parsed.Errors) ErrorBox(kDeviceEntryError, "%s", error.c_str());
  // Entries with parse errors are still added; one whose type was not understood has type 0 and so
  // matches no lookup mask.
  if (!TheDeviceMap().Add(parsed.Entry)) {
    ErrorBox(kDeviceEntryError, "qrvlx.ini, [Devices]: More than %d entries, entry %s=%s ignored",
             kMaxDeviceEntries, key, value);
  }
}

void ReadDeviceMap() {
  DeviceMap& map = TheDeviceMap();
  map.Clear();
  const bool found = SectionHasKeys("Devices");
  int result = kDeviceDialogUse;
  if (found) {
    LogPrintf("Devices Section Found.\n");
    if (g_Control.ShowDeviceDialog) result = ShowConfirmDevicesDialog();
  }
  if (result & kDeviceDialogUse) {
    if (found) LogPrintf("Devices Section Being Used.\n");
    ReadSection("Devices", DevicesSectionEntry);
    // [Boards] is read only when [Devices] gave no entries.
    if (map.Empty()) ReadSection("Boards", DevicesSectionEntry);
  } else {
    LogPrintf("Devices Section Being Ignored as per Operator Request.\n");
  }
  // This runs even when nothing was read, which leaves every class at zero.
  RecordLineClasses(map);
}

}  // namespace config

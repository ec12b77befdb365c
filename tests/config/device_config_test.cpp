// Reading the device map from qrvlx.ini: [Devices] with its confirmation dialog and
// error boxes, [Boards], and the [DeviceScan] record in the file.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "common/readprof.h"
#include "config/device_config.h"
#include "config/device_map.h"
#include "config/device_scan_record.h"
#include "platform/kernel/ini.h"
#include "platform/kernel/root.h"
#include "platform/ui/prompter.h"
#include "tests/support/test_main.h"

namespace config {
namespace {

using platform::ui::Answer;
using platform::ui::Dialog;
using platform::ui::IDOK;

// Each test starts from default settings and an empty global device map, and scoped_ sends every
// dialog to prompter_.
class DeviceConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettings();
    TheDeviceMap().Clear();
  }
  void WriteIni(const std::string& text) {
    std::ofstream(platform::WindowsDirectory() / "qrvlx.ini") << text;
  }
  static std::string IniValue(const char* section, const char* key) {
    char buf[256];
    platform::GetPrivateProfileString(section, key, "<none>", buf, sizeof buf, "qrvlx.ini");
    return buf;
  }

  testing_support::TempRoot root_;
  std::shared_ptr<platform::ui::ScriptedPrompter> prompter_ =
      std::make_shared<platform::ui::ScriptedPrompter>();
  platform::ui::ScopedPrompter scoped_{prompter_};
};

TEST_F(DeviceConfig, DevicesSectionWithDialogAndErrors) {
  WriteIni(
      "[Control]\nLogStartup=No\n"
      "[Devices]\n"
      "Line1=VOX,1,4,dxxxB1,S,1,M\n"
      "Line2=LSI,1,4,dxxxB1,S,1\n"
      "Line3=dti,5,28,dtiB1,s,5\n"
      "Line4=VOX,5,28,dxxxB2\n"
      "Line5=Modem,29,30,mdmB1,S,29\n"
      "[Boards]\n"
      "Board1=VOX,1,8,dxxxB9,S,1\n");
  ReadControlSettings();
  // Tick "Do Not Show This Screen Again".
  prompter_->Push(Answer{IDOK, {true}, {}});
  ReadDeviceMap();

  const std::vector<Dialog> shown = prompter_->Shown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].kind, "DLGCONFIRMDEVICES");
  EXPECT_EQ(shown[0].title, "Confirm Device Definition");
  ASSERT_EQ(shown[0].checks.size(), 1u);
  EXPECT_EQ(shown[0].checks[0].label, "Do Not Show This Screen Again");
  EXPECT_EQ(shown[1].title, "QRVLX.OCX: Error 30019");
  EXPECT_EQ(shown[1].Text(),
            "qrvlx.ini, [Devices]: Don't understand BusType in entry Line4=VOX,5,28,dxxxB2");
  EXPECT_EQ(shown[2].Text(),
            "qrvlx.ini, [Devices]: Don't understand DeviceType in entry Line5=Modem,29,30,mdmB1,S,29");

  // Entries with errors are still counted; [Boards] is not read.
  const DeviceMap& map = TheDeviceMap();
  ASSERT_EQ(map.Count, 5);
  EXPECT_EQ(VoiceDeviceName(map, 3), "dxxxB1C3");
  EXPECT_EQ(InterfaceDeviceName(map, 3), "dxxxB1C3");
  EXPECT_EQ(InterfaceDeviceName(map, 7), "dtiB1T3");
  EXPECT_EQ(VoiceDeviceName(map, 7), "dxxxB2C3");
  EXPECT_EQ(map.Classes.AnalogDti.Count, 28);

  // The tick was written into the file and taken for this process.
  EXPECT_EQ(IniValue("Control", "ShowDeviceDialog"), "no");
  EXPECT_EQ(g_Control.ShowDeviceDialog, 0);
  // A fresh read of [Control] picks up the written "no", so the next ReadDeviceMap shows only the
  // two error boxes and no confirm dialog.
  ResetSettings();
  ReadControlSettings();
  EXPECT_EQ(g_Control.ShowDeviceDialog, 0);
  prompter_->Clear();
  ReadDeviceMap();
  EXPECT_TRUE(prompter_->Shown().size() == 2u && prompter_->Shown()[0].kind == "MessageBox");
  EXPECT_EQ(TheDeviceMap().Count, 5);
}

// OK with nothing ticked writes nothing to the file and leaves ShowDeviceDialog at 1.
TEST_F(DeviceConfig, DialogLeftUntickedKeepsTheSetting) {
  WriteIni("[Devices]\nLine1=VOX,1,4,dxxxB1,S,1\n");
  prompter_->Push(IDOK);
  ReadDeviceMap();
  ASSERT_EQ(prompter_->Shown().size(), 1u);
  EXPECT_EQ(IniValue("Control", "ShowDeviceDialog"), "<none>");
  EXPECT_EQ(g_Control.ShowDeviceDialog, 1);
  EXPECT_EQ(TheDeviceMap().Count, 1);
}

TEST_F(DeviceConfig, BoardsWhenDevicesIsEmpty) {
  WriteIni("[Devices]\n[Boards]\nB1=VOX,1,8,dxxxB1,P,1,A\nB2=isdn,1,23,dtiB1,S,1\n");
  ReadDeviceMap();
  EXPECT_TRUE(prompter_->Shown().empty());
  const DeviceMap& map = TheDeviceMap();
  ASSERT_EQ(map.Count, 2);
  EXPECT_EQ(VoxLawOfLine(map, 8), VOXLAW_ALAW);
  EXPECT_EQ(map.Entries[0].Bus, BUS_PEB);
  EXPECT_EQ(InterfaceDeviceName(map, 23), "dtiB1T23");
  EXPECT_EQ(map.Classes.Isdn.Last, 23);

  // Neither section: the map stays empty for the scan.
  WriteIni("[Control]\nLogStartup=No\n");
  ReadDeviceMap();
  EXPECT_TRUE(TheDeviceMap().Empty());
}

// 81 one-line entries. ShowDeviceDialog=no keeps the confirm dialog away, so the only box is the
// overflow one, naming the dropped entry.
TEST_F(DeviceConfig, MoreThanEightyEntries) {
  std::string ini = "[Control]\nShowDeviceDialog=no\n[Devices]\n";
  for (int i = 1; i <= 81; ++i) {
    const std::string n = std::to_string(i);
    ini.append("L").append(n).append("=VOX,").append(n).append(",").append(n);
    ini.append(",dxxxB1,S,").append(n).append("\n");
  }
  WriteIni(ini);
  ReadControlSettings();
  ReadDeviceMap();
  EXPECT_EQ(TheDeviceMap().Count, kMaxDeviceEntries);
  ASSERT_EQ(prompter_->Shown().size(), 1u);
  EXPECT_EQ(prompter_->Shown()[0].Text(),
            "qrvlx.ini, [Devices]: More than 80 entries, entry L81=VOX,81,81,dxxxB1,S,81 ignored");
}

TEST_F(DeviceConfig, DeviceScanInTheFile) {
  WriteIni("[Control]\nShowDeviceDialog=no\n[Devices]\n"
           "A=VOX,1,4,dxxxB1,S,1\nB=LSI,1,4,dxxxB1,S,1\nC=DTI,5,28,dtiB1,S,5\n");
  ReadControlSettings();
  ReadDeviceMap();
  const DeviceMap& map = TheDeviceMap();
  // Nothing saved yet.
  EXPECT_TRUE(DeviceScanChanged(map, 0));
  ASSERT_TRUE(SaveDeviceScan(map, 2));
  EXPECT_EQ(IniValue("DeviceScan", "2"), "DTI,5,28,SC,5");
  EXPECT_EQ(IniValue("DeviceScan", "3"), "TAPI,29,30,TAPI,29");
  EXPECT_FALSE(DeviceScanChanged(map, 2));
  EXPECT_TRUE(DeviceScanChanged(map, 1));

  // A smaller map replaces every saved key.
  DeviceMap smaller;
  ASSERT_TRUE(smaller.Add(map.Entries[0]));
  EXPECT_TRUE(DeviceScanChanged(smaller, 0));
  // Saving the one-entry map keeps key 0 and removes the keys 1 to 3 left by the larger save.
  ASSERT_TRUE(SaveDeviceScan(smaller, 0));
  EXPECT_EQ(IniValue("DeviceScan", "0"), "VOX,1,4,SC,1");
  EXPECT_EQ(IniValue("DeviceScan", "1"), "<none>");
  EXPECT_EQ(IniValue("DeviceScan", "3"), "<none>");
  EXPECT_FALSE(DeviceScanChanged(smaller, 0));
  // Other sections are left alone.
  EXPECT_EQ(IniValue("Devices", "C"), "DTI,5,28,dtiB1,S,5");
}

}  // namespace
}  // namespace config

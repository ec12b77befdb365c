// The board scan over a simulated board set with analog (one fax capable),
// resource-only, T1, ISDN and E1 boards, and the [DeviceScan] compare across two starts of real processes.
#include <gtest/gtest.h>

#include <fstream>

#include "common/readprof.h"
#include "config/board_scan.h"
#include "config/device_config.h"
#include "config/device_dump.h"
#include "config/device_map.h"
#include "config/device_scan_record.h"
#include "platform/kernel/root.h"
#include "tests/support/test_main.h"

namespace config {
namespace {

// A simulated dialogic.ini with two analog boards of four lines, the second with fax, a 24-channel
// board with no analog interface, and T1, ISDN and E1 boards of 24, 23 and 30 time slots.
constexpr const char* kBoardSet =
    "[Voice1]\nChannels=4\nAnalog=1\n"
    "[Voice2]\nChannels=4\nAnalog=1\nFax=1\n"
    "[Voice3]\nChannels=24\nAnalog=0\n"
    "[DTI1]\nTimeSlots=24\nMode=T1\n"
    "[DTI2]\nTimeSlots=23\nMode=ISDN\n"
    "[DTI3]\nTimeSlots=30\nMode=E1\n";

void WriteWindowsFile(const char* name, const std::string& text) {
  std::ofstream(platform::WindowsDirectory() / name) << text;
}

// One start of a process: read the settings, scan when the settings give no map,
// compare with the record of the last start and save. Exit status 1 when the record
// differed.
QRVLX_CHILD(start) {
  ResetSettings();
  ReadControlSettings();
  ReadDeviceMap();
  DeviceMap& map = TheDeviceMap();
  // Scans only when qrvlx.ini gave no device map; the tests write no [Devices], so every start
  // scans.
  if (map.Empty()) DxScanForBoards();
  const bool changed = DeviceScanChanged(map, 0);
  // Exit status 2 keeps a failed save apart from the 0 and 1 of the compare.
  if (!SaveDeviceScan(map, 0)) return 2;
  return changed ? 1 : 0;
}

TEST(BoardScan, BuildsTheMapFromTheBoards) {
  testing_support::TempRoot root;
  WriteWindowsFile("dialogic.ini", kBoardSet);
  ResetSettings();
  DeviceMap map;
  EXPECT_EQ(ScanBoardsInto(map), 85);

  struct Expected {
    std::int32_t type;
    int first, last;
    const char* name;
  };
  const Expected expected[] = {
      {DEV_VOX, 1, 4, "dxxxB1"},   {DEV_LSI, 1, 4, "dxxxB1"},  {DEV_VOX, 5, 8, "dxxxB2"},
      {DEV_LSI, 5, 8, "dxxxB2"},   {DEV_FAX, 5, 8, "dxxxB2"},  {DEV_VOX, 9, 32, "dxxxB3"},
      {DEV_DTI, 9, 32, "dtiB1"},
      {DEV_ISDN, 33, 55, "dtiB2"}, {DEV_DTI, 56, 85, "dtiB3"},
  };
  ASSERT_EQ(map.Count, static_cast<int>(std::size(expected))) << DeviceMapDump(map);
  for (int i = 0; i < map.Count; ++i) {
    SCOPED_TRACE(i);
    const DeviceEntry& e = map.Entries[static_cast<std::size_t>(i)];
    EXPECT_EQ(e.Type, expected[i].type);
    EXPECT_EQ(e.FirstLine, expected[i].first);
    EXPECT_EQ(e.LastLine, expected[i].last);
    EXPECT_STREQ(e.DeviceName, expected[i].name);
    EXPECT_EQ(e.Bus, BUS_SC);
    EXPECT_EQ(e.FirstChannel, expected[i].first);
  }

  struct Line {
    int line;
    const char* voice;
    const char* interface;
  };
  const Line lines[] = {{2, "dxxxB1C2", "dxxxB1C2"}, {6, "dxxxB2C2", "dxxxB2C2"},
                        {10, "dxxxB3C2", "dtiB1T2"}, {34, "", "dtiB2T2"},
                        {56, "", "dtiB3T1"},         {85, "", "dtiB3T30"}};
  for (const Line& l : lines) {
    SCOPED_TRACE(l.line);
    EXPECT_EQ(VoiceDeviceName(map, l.line), l.voice);
    EXPECT_EQ(InterfaceDeviceName(map, l.line), l.interface);
  }

  // What GetPhonelineInfo reports.
  EXPECT_EQ(map.Classes.AnalogDti.First, 1);
  EXPECT_EQ(map.Classes.AnalogDti.Last, 85);
  // 62 is the 32 analog and T1 lines plus the 30 E1 lines; the range 1 .. 85 spans the ISDN lines,
  // but those are counted only in Isdn.
  EXPECT_EQ(map.Classes.AnalogDti.Count, 62);
  EXPECT_EQ(map.Classes.Isdn.First, 33);
  EXPECT_EQ(map.Classes.Isdn.Last, 55);
  EXPECT_EQ(map.Classes.Isdn.Count, 23);
  EXPECT_EQ(map.Classes.IpLink.Count, 0);
  EXPECT_EQ(HighestVoiceLine(map), 32);
}

// Counter that the scan calls for the number of IPLink resources; it reports 8.
int IPLinkResources() { return 8; }

// With no dialogic.ini written, the 8 IPLink lines form the last map entry and end at the line
// count the scan returns.
TEST(BoardScan, IPLinkResourcesFollowTheBoards) {
  testing_support::TempRoot root;
  SetIPLinkResourceCounter(IPLinkResources);
  DeviceMap map;
  const int lines = ScanBoardsInto(map);
  // Reset right after the scan, so this counter does not reach later scans in the same process.
  SetIPLinkResourceCounter(nullptr);
  ASSERT_GT(map.Count, 0);
  const DeviceEntry& last = map.Entries[static_cast<std::size_t>(map.Count - 1)];
  EXPECT_EQ(last.Type, DEV_IPLINK);
  EXPECT_EQ(last.LastLine, lines);
  EXPECT_EQ(last.LastLine - last.FirstLine + 1, 8);
  EXPECT_EQ(last.FirstChannel, last.FirstLine);
  EXPECT_STREQ(last.DeviceName, "IPLink");
  EXPECT_EQ(map.Classes.IpLink.Count, 8);
  EXPECT_EQ(InterfaceDeviceName(map, last.FirstLine), "IPLinkT1");
}

// Each start runs in its own process, so the compare rests on the [DeviceScan] record saved in
// qrvlx.ini by the previous start.
TEST(BoardScan, RemovedBoardShowsAtTheNextStart) {
  testing_support::TempRoot root;
  WriteWindowsFile("qrvlx.ini", "[Control]\nLogStartup=Yes\n");
  WriteWindowsFile("dialogic.ini", kBoardSet);
  // The first start finds no record, the second the same boards.
  EXPECT_EQ(testing_support::WaitChild(testing_support::SpawnChild("start")), 1);
  EXPECT_EQ(testing_support::WaitChild(testing_support::SpawnChild("start")), 0);
  // The E1 board is taken out.
  std::string fewer = kBoardSet;
  // Cuts the text just before [DTI3], which drops the E1 board and keeps the rest.
  fewer.resize(fewer.find("[DTI3]"));
  WriteWindowsFile("dialogic.ini", fewer);
  EXPECT_EQ(testing_support::WaitChild(testing_support::SpawnChild("start")), 1);
  EXPECT_EQ(testing_support::WaitChild(testing_support::SpawnChild("start")), 0);
}

}  // namespace
}  // namespace config

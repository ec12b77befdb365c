// Device map: entry parsing, lookups, per-class line counts, dump and the
// [DeviceScan] record.
#include <gtest/gtest.h>

#include "config/device_dump.h"
#include "config/device_entry.h"
#include "config/device_map.h"
#include "config/device_scan_record.h"

namespace config {
namespace {

// Builds an entry field by field; the bus and law default to the SC bus and mu-law, which most
// cases use.
DeviceEntry Entry(std::int32_t type, int first, int last, const char* name, int first_channel,
                  std::int32_t bus = BUS_SC, std::int32_t law = VOXLAW_MULAW) {
  DeviceEntry e;
  e.Type = type;
  e.FirstLine = first;
  e.LastLine = last;
  e.Bus = bus;
  e.FirstChannel = first_channel;
  SetDeviceName(e, name);
  e.VoxLaw = law;
  return e;
}

// The fields are type, first line, last line, device name, bus, first channel and an optional VOX
// law. Type, bus and law match in any case, Faxes is taken as FAX, and blanks and empty fields are
// skipped. Each error names the key and the whole raw value. A refused bus leaves Bus at 0, while
// the other fields are still read.
TEST(DeviceEntryParse, FieldsAndErrors) {
  struct Case {
    const char* value;
    std::int32_t type;
    int first, last;
    const char* name;
    std::int32_t bus;
    int first_channel;
    std::int32_t law;
    std::vector<std::string> errors;
  };
  const std::string bad = "qrvlx.ini, [Devices]: Don't understand ";
  const Case cases[] = {
      {"VOX,1,4,dxxxB1,S,1,M", DEV_VOX, 1, 4, "dxxxB1", BUS_SC, 1, VOXLAW_MULAW, {}},
      // Lower case, no VOX default: a T1/E1 range with mu-law.
      {"dti,1,24,dtiB1,s,1", DEV_DTI, 1, 24, "dtiB1", BUS_SC, 1, VOXLAW_MULAW, {}},
      // Leading blanks, blanks and extra commas between fields.
      {" \tLSI , 5,,8 ,\tdxxxB2, p,5, a", DEV_LSI, 5, 8, "dxxxB2", BUS_PEB, 5, VOXLAW_ALAW, {}},
      {"isdn,1,23,dtiB1,S,1", DEV_ISDN, 1, 23, "dtiB1", BUS_SC, 1, VOXLAW_MULAW, {}},
      {"IPLink,1,8,IPLink,S,1", DEV_IPLINK, 1, 8, "IPLink", BUS_SC, 1, VOXLAW_MULAW, {}},
      {"Faxes,1,4,dxxxB1,S,1", DEV_FAX, 1, 4, "dxxxB1", BUS_SC, 1, VOXLAW_MULAW, {}},
      {"msi,1,4,msiB1,S,1", DEV_MSI, 1, 4, "msiB1", BUS_SC, 1, VOXLAW_MULAW, {}},
      // Without a bus the entry is kept as far as it was understood.
      {"VOX,1,4,dxxxB1", DEV_VOX, 1, 4, "dxxxB1", 0, 1, VOXLAW_MULAW,
       {bad + "BusType in entry Dev1=VOX,1,4,dxxxB1"}},
      {"XYZ,1,4,dxxxB1,S,1,M", 0, 1, 4, "dxxxB1", BUS_SC, 1, VOXLAW_MULAW,
       {bad + "DeviceType in entry Dev1=XYZ,1,4,dxxxB1,S,1,M"}},
      {"VOX,1,4,dxxxB1,X,1,Q", DEV_VOX, 1, 4, "dxxxB1", 0, 1, VOXLAW_MULAW,
       {bad + "BusType in entry Dev1=VOX,1,4,dxxxB1,X,1,Q",
        bad + "VoxDefault in entry Dev1=VOX,1,4,dxxxB1,X,1,Q"}},
      // Names are cut to 31 characters.
      {"VOX,1,1,abcdefghijklmnopqrstuvwxyz0123456789,S,1", DEV_VOX, 1, 1,
       "abcdefghijklmnopqrstuvwxyz01234", BUS_SC, 1, VOXLAW_MULAW, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // The key is always "Dev1", which is why every expected error text reads "entry Dev1=".
    const ParsedDeviceEntry p = ParseDeviceEntry("Dev1", c.value);
    EXPECT_EQ(p.Entry.Type, c.type);
    EXPECT_EQ(p.Entry.FirstLine, c.first);
    EXPECT_EQ(p.Entry.LastLine, c.last);
    EXPECT_STREQ(p.Entry.DeviceName, c.name);
    EXPECT_EQ(p.Entry.Bus, c.bus);
    EXPECT_EQ(p.Entry.FirstChannel, c.first_channel);
    EXPECT_EQ(p.Entry.VoxLaw, c.law);
    EXPECT_EQ(p.Errors, c.errors);
  }
}

// The log line rebuilds the entry with ", " between fields. Without a bus, the bus field is left
// blank and the first channel is still printed.
TEST(DeviceEntryParse, LogLine) {
  const ParsedDeviceEntry p = ParseDeviceEntry("Line1", "dti, 1,24,dtiB1,s,1");
  EXPECT_EQ(DeviceEntryLogLine("Line1", p), "Quorvl:[Devices]  Line1=dti, 1, 24, dtiB1, s, 1\n");
  const ParsedDeviceEntry nobus = ParseDeviceEntry("Line2", "VOX,1,4,dxxxB1");
  EXPECT_EQ(DeviceEntryLogLine("Line2", nobus), "Quorvl:[Devices]  Line2=VOX, 1, 4, dxxxB1,  , 1\n");
}

// Two analog voice boards of four lines and a T1 board whose 24 time slots carry
// their own voice channels on lines 9 to 32.
DeviceMap SampleMap() {
  DeviceMap map;
  const DeviceEntry entries[] = {
      Entry(DEV_VOX, 1, 4, "dxxxB1", 1),      Entry(DEV_LSI, 1, 4, "dxxxB1", 1),
      Entry(DEV_VOX, 5, 8, "dxxxB2", 5, BUS_SC, VOXLAW_ALAW),
      Entry(DEV_LSI, 5, 8, "dxxxB2", 5),      Entry(DEV_FAX, 5, 8, "dxxxB2", 5),
      Entry(DEV_VOX, 9, 32, "dxxxB3", 9),     Entry(DEV_DTI, 9, 32, "dtiB1", 9),
      Entry(DEV_ISDN, 33, 55, "dtiB2", 33),   Entry(DEV_IPLINK, 56, 59, "IPLink", 56),
  };
  for (const DeviceEntry& e : entries) EXPECT_TRUE(map.Add(e));
  // Class ranges are derived once all entries are in; the Classes checks below depend on this
  // call.
  RecordLineClasses(map);
  return map;
}

TEST(DeviceMapLookups, NamesTypesAndLaws) {
  const DeviceMap map = SampleMap();
  struct Case {
    int line;
    std::int32_t types;
    const char* voice;
    const char* interface;
    std::int32_t law;
  };
  const Case cases[] = {
      {1, DEV_VOX | DEV_LSI, "dxxxB1C1", "dxxxB1C1", VOXLAW_MULAW},
      {7, DEV_VOX | DEV_LSI | DEV_FAX, "dxxxB2C3", "dxxxB2C3", VOXLAW_ALAW},
      {13, DEV_VOX | DEV_DTI, "dxxxB3C5", "dtiB1T5", VOXLAW_MULAW},
      {33, DEV_ISDN, "", "dtiB2T1", 0},
      {57, DEV_IPLINK, "", "IPLinkT2", 0},
      {60, 0, "", "", 0},
      {0, 0, "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(DeviceTypesOfLine(map, c.line), c.types);
    EXPECT_EQ(VoiceDeviceName(map, c.line), c.voice);
    EXPECT_EQ(InterfaceDeviceName(map, c.line), c.interface);
    EXPECT_EQ(VoxLawOfLine(map, c.line), c.law);
  }
  // The Dialogic interfaces leave IPLink out.
  EXPECT_EQ(FindDeviceEntry(map, 57, DEV_DIALOGIC_INTERFACES), nullptr);
  // HighestVoiceLine stops at the last VOX line, 32, while HighestLine also covers the IPLink
  // lines up to 59.
  EXPECT_EQ(HighestVoiceLine(map), 32);
  EXPECT_EQ(HighestLine(map), 59);
  EXPECT_EQ(BoardLineCount(map), 55 + 32);
}

// With only IPLink entries, or IPLink after analog lines, the count reaches the IPLink's last
// line: 30 and 34.
TEST(DeviceMapLookups, IpLinkLinesCountAsBoardLines) {
  DeviceMap iplink_only;
  EXPECT_TRUE(iplink_only.Add(Entry(DEV_IPLINK, 1, 30, "IPLink", 1)));
  EXPECT_EQ(BoardLineCount(iplink_only), 30);
  DeviceMap analog_then_iplink;
  EXPECT_TRUE(analog_then_iplink.Add(Entry(DEV_VOX, 1, 4, "dxxxB1", 1)));
  EXPECT_TRUE(analog_then_iplink.Add(Entry(DEV_LSI, 1, 4, "dxxxB1", 1)));
  EXPECT_TRUE(analog_then_iplink.Add(Entry(DEV_IPLINK, 5, 34, "IPLink", 5)));
  EXPECT_EQ(BoardLineCount(analog_then_iplink), 34);
}

TEST(DeviceMapLookups, LineClassesAndCapacity) {
  DeviceMap map = SampleMap();
  EXPECT_EQ(map.Classes.AnalogDti.First, 1);
  EXPECT_EQ(map.Classes.AnalogDti.Last, 32);
  EXPECT_EQ(map.Classes.AnalogDti.Count, 32);
  EXPECT_EQ(map.Classes.Isdn.First, 33);
  EXPECT_EQ(map.Classes.Isdn.Last, 55);
  EXPECT_EQ(map.Classes.Isdn.Count, 23);
  EXPECT_EQ(map.Classes.IpLink.First, 56);
  EXPECT_EQ(map.Classes.IpLink.Count, 4);

  DeviceMap empty;
  RecordLineClasses(empty);
  EXPECT_EQ(empty.Classes.Isdn.Count, 0);
  EXPECT_EQ(empty.Classes.Isdn.First, 0);

  // Fills the map to kMaxDeviceEntries; one more Add returns false and leaves Count unchanged.
  DeviceMap full;
  for (int i = 0; i < kMaxDeviceEntries; ++i) {
    ASSERT_TRUE(full.Add(Entry(DEV_VOX, i + 1, i + 1, "dxxxB1", i + 1)));
  }
  EXPECT_FALSE(full.Add(Entry(DEV_VOX, 81, 81, "dxxxB1", 81)));
  EXPECT_EQ(full.Count, kMaxDeviceEntries);
}

TEST(DeviceMapDump, Format) {
  DeviceMap map;
  ASSERT_TRUE(map.Add(Entry(DEV_VOX, 5, 8, "dxxxB2", 5, BUS_SC, VOXLAW_ALAW)));
  ASSERT_TRUE(map.Add(Entry(DEV_IPLINK, 9, 10, "IPLink", 9, BUS_PEB)));
  EXPECT_EQ(DeviceMapDump(map),
            "\n[Devices]\n"
            " 0) I/F Type = VOX \n    Chan     = 1  - 4 \n    Line     = 5  - 8 "
            "\n    Bus Type = SC \n    Device   = dxxxB2\n    Vox Type = ALaw\n"
            " 1) I/F Type = IPLink\n    Chan     = 1  - 2 \n    Line     = 9  - 10"
            "\n    Bus Type = PEB\n    Device   = IPLink\n    Vox Type = MuLaw\n");
}

// Each entry gives one value, and a nonzero TAPI count adds one TAPI value for the lines after the
// highest line, so 2 TAPI lines after 59 give TAPI,60,61. The compare fails on a missing entry, a
// changed range, bus or type, any change in the TAPI value, and an empty saved list.
TEST(DeviceScanRecord, ValuesAndCompare) {
  const DeviceMap map = SampleMap();
  const std::vector<std::string> values = DeviceScanValues(map, 2);
  ASSERT_EQ(values.size(), 10u);
  EXPECT_EQ(values[0], "VOX,1,4,SC,1");
  EXPECT_EQ(values[7], "ISDN,33,55,SC,33");
  EXPECT_EQ(values[8], "IPLink,56,59,SC,56");
  EXPECT_EQ(values[9], "TAPI,60,61,TAPI,60");
  EXPECT_EQ(DeviceScanValues(map, 0).size(), 9u);

  EXPECT_TRUE(DeviceScanMatches(map, 2, values));
  // Saved types and buses are read by their leading characters, any case.
  std::vector<std::string> loose = values;
  loose[0] = "vo,1,4,s,1";
  EXPECT_TRUE(DeviceScanMatches(map, 2, loose));

  struct Change {
    const char* what;
    std::vector<std::string> saved;
    int tapi;
  };
  std::vector<std::string> fewer(values.begin() + 1, values.end());
  std::vector<std::string> other_range = values;
  other_range[6] = "DTI,9,31,SC,9";
  std::vector<std::string> other_bus = values;
  other_bus[6] = "DTI,9,32,PEB,9";
  std::vector<std::string> other_type = values;
  other_type[7] = "DTI,33,55,SC,33";
  std::vector<std::string> no_tapi(values.begin(), values.end() - 1);
  const Change changes[] = {
      {"entry missing", fewer, 2},
      {"range", other_range, 2},
      {"bus", other_bus, 2},
      {"type", other_type, 2},
      {"TAPI count", values, 3},
      {"TAPI gone", values, 0},
      {"TAPI new", no_tapi, 2},
      {"nothing saved", {}, 2},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(DeviceScanMatches(map, c.tapi, c.saved));
  }
}

}  // namespace
}  // namespace config

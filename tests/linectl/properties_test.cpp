// Design mode against run mode for the properties, and persistence with the form.
#include <gtest/gtest.h>

#include "linectl_fixture.h"
#include "tests/support/test_main.h"

namespace {

using qrvlx::app::Form;
using qrvlx::app::Value;

// Each property is read and written while the form is out of run mode. Reads either succeed or
// fail with 394, and writes fail with the listed number or are accepted.
TEST(LineControlProperties, DesignModeRulesPerProperty) {
  linectl_test::Environment env;
  Form form(false);
  qrvlx::app::Line& line = *form.AddLine("Line1");
  struct Case {
    const char* property;
    bool readable;   // read in design mode
    int write_error; // 0: the write is accepted
    Value value;
  };
  const Case cases[] = {
      {"PhoneLine", true, 0, std::int16_t{3}},   {"Log", true, 0, std::int16_t{2}},
      {"OnHangupErr", true, 0, false},           {"StopTones", true, 0, std::string("12")},
      {"ErrorNumber", true, 0, std::int16_t{5}}, {"Digits", false, 387, std::string("1")},
      {"DialResult", false, 387, std::int16_t{1}}, {"Amp1", false, 0, std::int16_t{7}},
      {"HangupDefer", false, 0, true},           {"AudioEventEnable", false, 0, true},
      {"ANI", false, 383, std::string("x")},     {"Version", false, 383, std::int32_t{1}},
      {"NrPhoneLines", false, 383, std::int16_t{1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property);
    // An unreadable property gives number 394 and the scode 0x800A0000 + 394.
    auto read = line.Get(c.property);
    EXPECT_EQ(read.has_value(), c.readable);
    if (!c.readable) {
      EXPECT_EQ(read.error().number, 394);
      EXPECT_EQ(static_cast<std::uint32_t>(read.error().scode), 0x800A0000u + 394);
    }
    // The write is tried even when the read failed. An accepted write may still be ignored, as
    // AudioEventEnable shows below.
    auto write = line.Set(c.property, c.value);
    if (c.write_error == 0) {
      EXPECT_TRUE(write.has_value());
    } else {
      ASSERT_FALSE(write.has_value());
      EXPECT_EQ(write.error().number, c.write_error);
    }
  }
  // An ignored design-time write leaves the value as it was.
  form.SetRunMode(true);
  // The design-time true was accepted but not kept, while Amp1's 7 was stored.
  EXPECT_EQ(std::get<bool>(*line.Get("AudioEventEnable")), false);
  EXPECT_EQ(std::get<std::int16_t>(*line.Get("Amp1")), 7);
  // ANI stays unwritable in run mode with the same 383, and Version reads as 5200 there.
  EXPECT_EQ(line.Set("ANI", std::string("x")).error().number, 383);
  EXPECT_EQ(std::get<std::int32_t>(*line.Get("Version")), 5200);
}

// The properties are set on one form and saved; a second form loads the file and reads them back.
TEST(LineControlProperties, PersistedPropertiesSurviveTheForm) {
  linectl_test::Environment env;
  testing_support::TempDir dir;
  const auto path = dir.path() / "form.txt";
  {
    // The first form lives only in this block, so the second form shares nothing with it but the
    // saved file.
    Form form(false);
    qrvlx::app::Line& line = *form.AddLine("Line1");
    ASSERT_TRUE(line.Set("RecordBeep", std::int16_t{3}).has_value());
    ASSERT_TRUE(line.Set("StopTones", std::string("#*")).has_value());
    ASSERT_TRUE(line.Set("OnHangupErr", false).has_value());
    ASSERT_TRUE(line.Set("VoxFileType", std::int16_t{1}).has_value());
    ASSERT_TRUE(line.Set("HangupDefer", true).has_value());
    ASSERT_TRUE(line.Set("Log", std::int16_t{2}).has_value());
    ASSERT_TRUE(line.Set("Amp1", std::int16_t{9}).has_value());  // stored, not persisted
    ASSERT_TRUE(form.Save(path).has_value());
  }
  Form form(false);
  ASSERT_TRUE(form.Load(path).has_value());
  qrvlx::app::Line& line = *form.Find("Line1");
  EXPECT_EQ(std::get<std::int16_t>(*line.Get("RecordBeep")), 3);
  EXPECT_EQ(std::get<std::string>(*line.Get("StopTones")), "#*");
  EXPECT_EQ(std::get<bool>(*line.Get("OnHangupErr")), false);
  EXPECT_EQ(std::get<std::int16_t>(*line.Get("VoxFileType")), 1);
  EXPECT_EQ(std::get<std::int16_t>(*line.Get("Log")), 2);
  EXPECT_EQ(std::get<std::int16_t>(*line.Get("StopToneSelect")), 1);  // default
  // HangupDefer, Amp1 and RingsBeforeAnswer are read only in run mode. Amp1 comes back as 0
  // because it was not saved.
  form.SetRunMode(true);
  EXPECT_EQ(std::get<bool>(*line.Get("HangupDefer")), true);
  EXPECT_EQ(std::get<std::int16_t>(*line.Get("Amp1")), 0);
  EXPECT_EQ(std::get<std::int16_t>(*line.Get("RingsBeforeAnswer")), 1);
}

}  // namespace

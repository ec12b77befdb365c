// Controlled play through the line control: the forward, rewind and pause keys move
// through the file, and the play returns when the file has ended.
#include <gtest/gtest.h>

#include "voice_fixture.h"

namespace voice_test {
namespace {

using qrvlx::app::Value;

// A minute of 6 kHz ADPCM (3000 bytes a second) whose bytes name their second.
Bytes Minute() {
  Bytes b(60 * 3000);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<unsigned char>(i / 3000);
  return b;
}

TEST_F(VoiceLine, ForwardRewindAndPauseKeysMoveThroughTheFile) {
  Answer();
  const std::filesystem::path file = dir_.path() / "minute.vox";
  Write(file, Minute());
  // Forward 1, rewind 2, pause 3, volume up 4, volume down 5.
  ASSERT_TRUE(line_->Set("PlayCtlDigits", std::string("-12345----")).has_value());
  ASSERT_TRUE(line_->Set("StopToneSelect", std::int16_t{1}).has_value());
  // At 5 s forward (to 15 s); at 12 s rewind (from about 22 s to 12 s); at 20 s
  // pause (at about 20 s) until 3 is pressed again at 25 s, which resumes a second
  // earlier, at about 19 s; then the file plays to its end. The positions are measured
  // on the simulated clock, so they may lag or lead by a fraction of a second.
  ASSERT_EQ(FarEnd("SCALE 10"), "OK 10");
  ASSERT_EQ(FarEnd("DIGITS 1 1 after=5000"), "OK");
  ASSERT_EQ(FarEnd("DIGITS 1 2 after=12000"), "OK");
  ASSERT_EQ(FarEnd("DIGITS 1 3 after=20000"), "OK");
  ASSERT_EQ(FarEnd("DIGITS 1 3 after=25000"), "OK");
  const int before = Captures();
  ASSERT_EQ(CallMethod("PlayVoxCtl", {file.string(), std::int16_t{0}}), 0);

  ASSERT_EQ(Captures(), before + 4);
  struct Segment {
    int firstSecond;
    int lastSecond;
  };
  const Segment expected[] = {{0, 5}, {15, 21}, {11, 19}, {18, 59}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i + 1);
    const Bytes heard = Capture(before + 1 + i);
    ASSERT_FALSE(heard.empty());
    EXPECT_NEAR(heard.front(), expected[i].firstSecond, 2);
    EXPECT_NEAR(heard.back(), expected[i].lastSecond, 2);
  }
  // The last segment ran to the end of the file.
  EXPECT_EQ(Capture(before + 4).back(), 59);
}

TEST_F(VoiceLine, ADigitThatIsNoKeyEndsTheControlledPlayAsStopToneSelectSays) {
  struct Case {
    std::int16_t stopToneSelect;
    const char* stopTones;
    int captures;  // 1: the play ended on the digit; 2: it went on after it
  };
  const Case cases[] = {{1, "", 1}, {2, "9", 1}, {2, "#", 2}, {0, "", 2}};
  Answer();
  ASSERT_EQ(FarEnd("SCALE 10"), "OK 10");
  const std::filesystem::path file = dir_.path() / "short.vox";
  Write(file, Bytes(6 * 3000, 0x11));
  ASSERT_TRUE(line_->Set("PlayCtlDigits", std::string("-123------")).has_value());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stopToneSelect) + " " + c.stopTones);
    ASSERT_TRUE(line_->Set("StopToneSelect", c.stopToneSelect).has_value());
    ASSERT_TRUE(line_->Set("StopTones", std::string(c.stopTones)).has_value());
    ASSERT_EQ(CallMethod("ClearDigits", {}), 0);
    ASSERT_EQ(FarEnd("DIGITS 1 9 after=3000"), "OK");
    const int before = Captures();
    ASSERT_EQ(CallMethod("PlayVoxCtl", {file.string(), std::int16_t{0}}), 0);
    ASSERT_EQ(Captures(), before + c.captures);
    // Going on, the play resumes where the digit stopped it.
    std::size_t heard = 0;
    for (int i = 1; i <= c.captures; ++i) heard += Capture(before + i).size();
    if (c.captures == 2) {
      EXPECT_NEAR(static_cast<double>(heard), 6 * 3000.0, 3000.0);
    }
  }
}

TEST_F(VoiceLine, ControlDigitsOfTheWrongLengthAreRefused) {
  Answer();
  Write(dir_.path() / "a.vox", Pattern(3000));
  ASSERT_TRUE(line_->Set("PlayCtlDigits", std::string("-123")).has_value());
  const int before = Captures();
  std::string text;
  EXPECT_EQ(CallMethod("PlayVoxCtl", {(dir_.path() / "a.vox").string(), std::int16_t{0}}, nullptr, &text), 20002);
  EXPECT_EQ(text, "PlayCtlDigits='-123', must have 10 characters");
  EXPECT_EQ(Captures(), before);
}

}  // namespace
}  // namespace voice_test

namespace voice_test {
namespace {

TEST_F(VoiceLine, ControlledWavePlayStepsInTheFilesOwnSeconds) {
  Answer();
  // Twenty seconds of 8 kHz PCM whose bytes name their second.
  Bytes data(20 * 8000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i / 8000);
  const std::filesystem::path file = dir_.path() / "twenty.wav";
  Write(file, Wave(data, 8000));
  ASSERT_TRUE(line_->Set("PlayCtlDigits", std::string("-123------")).has_value());
  // The digit comes half a real second after it is asked for, so a loaded machine
  // still starts the play before it.
  ASSERT_EQ(FarEnd("SCALE 10"), "OK 10");
  ASSERT_EQ(FarEnd("DIGITS 1 1 after=5000"), "OK");
  const int before = Captures();
  ASSERT_EQ(CallMethod("PlayWaveCtl", {file.string()}), 0);
  ASSERT_EQ(Captures(), before + 2);
  EXPECT_EQ(Capture(before + 1).front(), 0);
  // Forward: ten seconds of this file later, not ten seconds of 3000 bytes.
  EXPECT_NEAR(Capture(before + 2).front(), 15, 2);
  EXPECT_EQ(Capture(before + 2).back(), 19);
}

}  // namespace
}  // namespace voice_test

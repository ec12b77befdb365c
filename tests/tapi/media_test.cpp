// What a TAPI line records and the digits it keeps: a record holds what the far end
// spoke, the digit buffer keeps 63 digits, and a stop digit already buffered ends a
// play before it starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/kernel/root.h"
#include "tapi_line_fixture.h"
#include "tests/support/wave_bytes.h"

namespace {

using qrvlx::app::Value;
using tapi_test::FarEnd;
namespace ts = testing_support;

long Number(const Value& v) {
  if (std::holds_alternative<std::int16_t>(v)) return std::get<std::int16_t>(v);
  if (std::holds_alternative<std::int32_t>(v)) return std::get<std::int32_t>(v);
  return -1;
}

// The lines of the far end's capture log of the first line that tell of a play.
std::size_t PlaysHeard() {
  std::ifstream log(platform::MachineRoot() / "farend" / "tapi1" / "capture.log");
  std::size_t plays = 0;
  for (std::string line; std::getline(log, line);) plays += line.find(" play ") != std::string::npos ? 1 : 0;
  return plays;
}

class TapiMedia : public tapi_test::TapiLineTest {
 protected:
  bool DigitsBuffered(long count) {
    return linectl_test::WaitFor(form_, [&] {
      const auto n = line_->Get("NrDigits");
      return n && Number(*n) == count;
    });
  }
};

TEST_F(TapiMedia, ARecordHoldsWhatTheFarEndSpoke) {
  Start();
  Answer();
  const ts::Bytes spoken = ts::Noise(8000, 17);  // one second of 8-bit samples at 8000 Hz
  const auto speech = platform::MachineRoot() / "speech.wav";
  ts::Write(speech, ts::Wave(spoken, 8000));
  ASSERT_EQ(FarEnd("SPEAK 1 " + speech.string()), "OK");
  const auto recorded = platform::MachineRoot() / "recorded.wav";
  ASSERT_EQ(Run("RecordWave", {recorded.string(), std::int16_t{2}, std::int16_t{0}, std::int16_t{5}}), 0);
  const ts::Bytes data = ts::DataChunk(ts::Read(recorded));
  ASSERT_GE(data.size(), spoken.size());
  EXPECT_TRUE(std::equal(spoken.begin(), spoken.end(), data.begin()));
  EXPECT_EQ(Run("OnHook"), 0);
}

TEST_F(TapiMedia, TheSixtyFourthDigitIsDropped) {
  Start();
  Answer();
  const std::string digits = std::string(63, '1') + "7";
  ASSERT_EQ(FarEnd("DIGITS 1 " + digits), "OK");
  ASSERT_TRUE(linectl_test::WaitFor(form_, [&] {
    const auto lines = log_.Lines();
    return std::find(lines.begin(), lines.end(), "*ERROR* Device 0 Digit buffer overflow (digit=7)\n") != lines.end();
  }));
  EXPECT_TRUE(DigitsBuffered(63));
  Value taken;
  ASSERT_EQ(Run("GetDigits", {std::int16_t{63}, std::int16_t{1}}, nullptr, &taken), 0);
  ASSERT_TRUE(std::holds_alternative<std::string>(taken));
  EXPECT_EQ(std::get<std::string>(taken), std::string(63, '1'));
  EXPECT_EQ(Run("OnHook"), 0);
}

TEST_F(TapiMedia, ABufferedStopDigitEndsAPlayAtOnce) {
  Start();
  Answer();
  ASSERT_EQ(FarEnd("DIGITS 1 5"), "OK");
  ASSERT_TRUE(DigitsBuffered(1));
  const auto file = platform::MachineRoot() / "long.wav";
  ts::Write(file, ts::Wave(ts::Bytes(80000, 0x90), 8000));  // ten seconds
  const std::size_t before = PlaysHeard();
  ASSERT_EQ(Run("PlayWave", {file.string(), std::string("5")}), 0);
  EXPECT_EQ(PlaysHeard(), before);  // the far end heard nothing
  // The digit stays for the application to take.
  EXPECT_TRUE(DigitsBuffered(1));
  EXPECT_EQ(Run("OnHook"), 0);
}

}  // namespace

// Records and digits through the line control: new, appended and overwritten VOX
// recordings, their sizes, WAVE recordings, and GetDigits with its default limits
// and termination tones.
#include <gtest/gtest.h>

#include "audio/wave_file.h"
#include "voice_fixture.h"

namespace voice_test {
namespace {

using qrvlx::app::Value;

// The second argument asks for two seconds, so each expected size is twice the byte rate of its
// type: type 0 gives 3000 bytes a second (6000 in all), type 1 gives 4000, type 2 6000 and type 3
// 8000 (16000 in all).
TEST_F(VoiceLine, AVoxRecordOfMaxSecsHasTheBytesItsTypeImplies) {
  struct Case {
    std::int16_t voxType;
    std::size_t bytes;
  };
  const Case cases[] = {{0, 6000}, {1, 8000}, {2, 12000}, {3, 16000}};
  Answer();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.voxType);
    const std::filesystem::path file = dir_.path() / ("rec" + std::to_string(c.voxType) + ".vox");
    ASSERT_EQ(CallMethod("RecordVox", {file.string(), std::int16_t{2}, std::int16_t{0}, c.voxType}), 0);
    EXPECT_EQ(std::filesystem::file_size(file), c.bytes);
  }
}

TEST_F(VoiceLine, AppendChoosesBetweenANewFileTheEndAndAPosition) {
  struct Case {
    const char* name;
    Value append;
    std::size_t sizeBefore;
    std::size_t sizeAfter;
    std::size_t keptHead;  // bytes of the old file still at its start
    std::size_t keptTail;  // bytes of the old file still at its end
  };
  // Type 1: 4000 bytes a second; each recording lasts one second.
  const Case cases[] = {
      {"left out: a new file", Value{}, 12000, 4000, 0, 0},
      {"False: a new file", false, 12000, 4000, 0, 0},
      {"True: at the end", true, 5000, 9000, 5000, 0},
      {"-1: at the end", std::int16_t{-1}, 5000, 9000, 5000, 0},
      {"1: over the file from one second on", std::int32_t{1}, 12000, 12000, 4000, 4000},
  };
  Answer();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path file = dir_.path() / "msg.vox";
    // Seed 13 makes the old content a known pattern, so kept bytes can be told from bytes recorded
    // over them.
    const Bytes old = Pattern(c.sizeBefore, 13);
    Write(file, old);
    // The fifth argument is left empty and the sixth is the append choice; the second asks for one
    // second, 4000 bytes of type 1. With True and a 5000-byte file, 5000 + 4000 gives 9000. With
    // position 1, bytes 4000 to 8000 of a 12000-byte file are rewritten, so the size stays 12000.
    ASSERT_EQ(CallMethod("RecordVox", {file.string(), std::int16_t{1}, std::int16_t{0}, std::int16_t{1}, Value{}, c.append}), 0);
    const Bytes now = Read(file);
    ASSERT_EQ(now.size(), c.sizeAfter);
    // When keptHead or keptTail is 0 the compared range is empty and the check passes trivially,
    // which is what the new-file cases need.
    EXPECT_TRUE(std::equal(old.begin(), old.begin() + static_cast<long>(c.keptHead), now.begin()));
    EXPECT_TRUE(std::equal(old.end() - static_cast<long>(c.keptTail), old.end(), now.end() - static_cast<long>(c.keptTail)));
    // Only the positional case keeps a tail, so only there is the second between head and tail
    // checked to be new.
    if (c.keptTail != 0) {
      // The second in between was recorded anew.
      EXPECT_FALSE(std::equal(old.begin() + 4000, old.begin() + 8000, now.begin() + 4000));
    }
  }
}

TEST_F(VoiceLine, RecordWaveWritesAValidWaveFile) {
  struct Case {
    std::int16_t fileType;
    std::uint16_t tag;
    std::uint32_t rate;
  };
  // File types 5, 9 and 13 are expected to give WAVE format tags 1, 7 and 6, which are PCM, mu-law
  // and A-law, all mono at 8 kHz.
  const Case cases[] = {{5, 1, 8000}, {9, 7, 8000}, {13, 6, 8000}};
  Answer();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileType);
    const std::filesystem::path file = dir_.path() / ("rec" + std::to_string(c.fileType) + ".wav");
    ASSERT_EQ(CallMethod("RecordWave", {file.string(), std::int16_t{2}, std::int16_t{0}, c.fileType}), 0);
    auto reader = audio::WaveReader::Open(file);
    ASSERT_TRUE(reader.has_value());
    EXPECT_EQ(reader->format().wFormatTag, c.tag);
    EXPECT_EQ(reader->format().nSamplesPerSec, c.rate);
    EXPECT_EQ(reader->format().nChannels, 1);
    // Two seconds at one byte a sample: 2 × 8000 = 16000 data bytes.
    EXPECT_EQ(reader->dataSize(), 2 * c.rate);
    const Bytes bytes = Read(file);
    // The RIFF size, little-endian at bytes 4 to 7, counts everything after the first 8 bytes. The
    // top byte is widened before its shift so it cannot reach the sign bit of an int.
    const std::uint32_t riff = bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | (static_cast<std::uint32_t>(bytes[7]) << 24);
    EXPECT_EQ(riff + 8, bytes.size());
  }
}

TEST_F(VoiceLine, GetDigitsOfFourWaitsAtMostTwelveSeconds) {
  Answer();
  // The caller keeps talking, so no silence ends the wait: only the time does.
  Write(dir_.path() / "talk.raw", Bytes(8000 * 30, 0x40));
  ASSERT_EQ(FarEnd("SPEAK 1 " + (dir_.path() / "talk.raw").string()), "OK");
  const long long start = FarEndNowMs();
  Value digits;
  // Only the digit count is given; the time limit comes from the defaults.
  ASSERT_EQ(CallMethod("GetDigits", {std::int16_t{4}}, &digits), 0);
  const long long waited = FarEndNowMs() - start;
  EXPECT_EQ(std::get<std::string>(digits), "");
  // Times are read on the far end's clock; the 3-second band above 12 s leaves room for a slow
  // run.
  EXPECT_GE(waited, 12000);
  EXPECT_LT(waited, 15000);
}

TEST_F(VoiceLine, GetDigitsEndsOnItsLimitsAndTerminationTones) {
  struct Case {
    const char* name;
    std::vector<Value> args;
    const char* pressed;
    const char* expected;
  };
  const Case cases[] = {
      {"four digits", {std::int16_t{4}}, "12345", "1234"},
      {"termination tone", {std::int16_t{4}, Value{}, Value{}, std::string("#")}, "12#9", "12#"},
      {"star or pound", {std::int16_t{6}, std::int16_t{20}, std::int16_t{5}, std::string("*#")}, "7*", "7*"},
      {"silence after two", {std::int16_t{4}}, "56", "56"},
  };
  Answer();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing first keeps digits left from the previous case, such as the fifth "5", out of this
    // one.
    ASSERT_EQ(CallMethod("ClearDigits", {}), 0);
    // The digits start half a second after the request, after GetDigits has begun.
    ASSERT_EQ(FarEnd(std::string("DIGITS 1 ") + c.pressed + " after=500"), "OK");
    Value digits;
    ASSERT_EQ(CallMethod("GetDigits", c.args, &digits), 0);
    EXPECT_EQ(std::get<std::string>(digits), c.expected);
    // The Digits property is expected to hold the same string GetDigits returned, terminator
    // included.
    EXPECT_EQ(std::get<std::string>(*line_->Get("Digits")), c.expected);
    // Digits still on their way arrive before the next case clears the buffer.
    (void)form_->RunUntil([] { return false; }, std::chrono::milliseconds(100));
  }
}

}  // namespace
}  // namespace voice_test

// WAVE format records: record mappings, board classification, tag names and the log
// description.
#include "audio/wave_format.h"

#include <gtest/gtest.h>

namespace audio {
namespace {

// Each row holds a file type, the spec RecordWaveOnWaveSpec must give for it, and the back-end
// spec, or error 20999 when backEndTag is 0. For example, type 6 gives {1, 11000} on the wave path
// but {1, 11025} on the back end. The 22000 Hz types (7, 11, 15), types 0 to 3, 18 and -3 still
// get an on-wave spec but have no back-end spec.
TEST(WaveFormat, RecordMappingsOfBothRecordPaths) {
  struct Case {
    int type;
    WaveRecordSpec onWave;  // RecordWaveOnWave
    int backEndTag;         // 0: error 20999
    uint32_t backEndRate;
  };
  const Case cases[] = {
      {0, {0x17, 6000}, 0, 0},       {1, {0x17, 8000}, 0, 0},      {2, {0x17, 6000}, 0, 0},
      {3, {0x17, 8000}, 0, 0},       {4, {1, 6000}, 1, 6000},      {5, {1, 8000}, 1, 8000},
      {6, {1, 11000}, 1, 11025},     {7, {1, 22000}, 0, 0},        {8, {7, 6000}, 7, 6000},
      {10, {7, 11000}, 7, 11025},    {11, {7, 22000}, 0, 0},       {12, {6, 6000}, 6, 6000},
      {14, {6, 11000}, 6, 11025},    {15, {6, 22000}, 0, 0},       {16, {0x17, 6000}, 0x17, 6000},
      {17, {0x17, 8000}, 0x17, 8000}, {18, {0x17, 6000}, 0, 0},    {-3, {0x17, 6000}, 0, 0},
  };
  for (const auto& c : cases) {
    // Adds the type to any failure message, so a failing row can be found in the table.
    SCOPED_TRACE(c.type);
    EXPECT_EQ(RecordWaveOnWaveSpec(c.type), c.onWave);
    const auto backEnd = WaveBackEndRecordSpec(c.type);
    if (c.backEndTag == 0) {
      ASSERT_FALSE(backEnd);
      EXPECT_EQ(backEnd.error().code, 20999);
      // The error text carries the type as given, so a negative type reads "Invalid Wave
      // FileType=-3".
      EXPECT_EQ(backEnd.error().text, "Invalid Wave FileType=" + std::to_string(c.type));
    } else {
      ASSERT_TRUE(backEnd);
      // The int column is cast so that it fits the uint16_t tag in the braced WaveRecordSpec
      // without a narrowing error.
      EXPECT_EQ(*backEnd, (WaveRecordSpec{static_cast<uint16_t>(c.backEndTag), c.backEndRate}));
    }
  }
}

// Every failure is error 20024; only the text differs. Both 11000 and 11025 Hz PCM give the same
// board format. The rate is checked before the tag: tag 2 at 44100 Hz reports nSamplesPerSec, and
// only at a supported rate (8000) is wFormatTag reported.
TEST(WaveFormat, BoardClassification) {
  struct Case {
    uint16_t tag;
    uint32_t rate;
    BoardWaveFormat board;  // ignored when text is set
    const char* text;
  };
  const Case cases[] = {
      {1, 8000, {2, 8, 64, 8}, nullptr},
      {7, 7350, {2, 7, 64, 8}, nullptr},
      {6, 6000, {2, 3, 48, 8}, nullptr},
      {0x17, 6000, {2, 1, 48, 4}, nullptr},
      {1, 11000, {2, 8, 88, 8}, nullptr},
      {1, 11025, {2, 8, 88, 8}, nullptr},
      {1, 16000, {}, "Unsupported WAVE format. nSamplesPerSec = 16000"},
      {1, 22050, {}, "Unsupported WAVE format. nSamplesPerSec = 22050"},
      {2, 8000, {}, "Unsupported WAVE format. wFormatTag = 2"},
      {2, 44100, {}, "Unsupported WAVE format. nSamplesPerSec = 44100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tag << " " << c.rate);
    const auto board = ClassifyForBoard(c.tag, c.rate);
    if (c.text) {
      ASSERT_FALSE(board);
      EXPECT_EQ(board.error().code, 20024);
      EXPECT_EQ(board.error().text, c.text);
    } else {
      ASSERT_TRUE(board);
      EXPECT_EQ(*board, c.board);
    }
  }
}

// Chains the two mappings: type 14 becomes {6, 11000} and then board format {2, 3, 88, 8}. Type 1
// becomes {0x17, 8000}, and so gets the same board format as type 17.
TEST(WaveFormat, BoardRecordFormats) {
  struct Case {
    int type;
    BoardWaveFormat board;
  };
  // A 22 kHz type records with the 6 kHz rate class; 11000 Hz is the 11 kHz class.
  const Case cases[] = {{4, {2, 8, 48, 8}},  {5, {2, 8, 64, 8}},  {6, {2, 8, 88, 8}},   {7, {2, 8, 48, 8}},
                        {9, {2, 7, 64, 8}},  {14, {2, 3, 88, 8}}, {16, {2, 1, 48, 4}},  {17, {2, 1, 64, 4}},
                        {1, {2, 1, 64, 4}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(BoardRecordFormat(RecordWaveOnWaveSpec(c.type)), c.board);
  }
}

// Known tags give their names. Any other tag is printed as lower-case hex with at least two
// digits, so 2 gives "0x02" and 0xFFFE gives "0xfffe".
TEST(WaveFormat, NamesAndDescriptions) {
  EXPECT_EQ(WaveTagName(1), "PCM");
  EXPECT_EQ(WaveTagName(6), "ALAW");
  EXPECT_EQ(WaveTagName(7), "MULAW");
  EXPECT_EQ(WaveTagName(0x17), "OKI_ADPCM");
  EXPECT_EQ(WaveTagName(2), "0x02");
  EXPECT_EQ(WaveTagName(0xFFFE), "0xfffe");

  struct Case {
    WaveFormat format;
    const char* text;
  };
  // The rows expect the 8-bit mono formats to show only the tag and the rate. The 4-bit OKI row
  // adds AvgBytes/sec and Bits/sample, and the stereo row adds Chans and cbSize as well. An
  // unknown tag (0x55) repeats its hex number where a name would go.
  const Case cases[] = {
      {RecordFormat(1, 8000), "@@WavePlay: Tag=0x1=PCM 8000 Hz\n"},
      {RecordFormat(0x17, 6000), "@@WavePlay: Tag=0x17=OKI_ADPCM 6000 Hz AvgBytes/sec=3000 Bits/sample=4\n"},
      {{1, 2, 44100, 176400, 4, 16, 22},
       "@@WavePlay: Tag=0x1=PCM 44100 Hz AvgBytes/sec=176400 Bits/sample=16 Chans=2 cbSize=22\n"},
      {{0x55, 1, 8000, 8000, 1, 8, 0}, "@@WavePlay: Tag=0x55=0x55 8000 Hz\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DescribeWaveFormat("@@WavePlay", c.format), c.text);
  }
  // The non-zero cbSize of 3 checks that the byte form keeps every field, not just the common
  // ones.
  const WaveFormat f{7, 1, 8000, 8000, 1, 8, 3};
  EXPECT_EQ(WaveFormatFromBytes(WaveFormatBytes(f)), f);
}

}  // namespace
}  // namespace audio

// File type codes: rates, byte rates and the VOX format mapping.
#include "audio/vox_format.h"

#include <gtest/gtest.h>

namespace audio {
namespace {

TEST(VoxFormat, RatesOfFileTypes) {
  struct Case {
    int type, rate, bytesPerSecond;
  };
  const Case cases[] = {{0, 6000, 3000},   {1, 8000, 4000},   {2, 6000, 6000},   {3, 8000, 8000},
                        {4, 6000, 6000},   {6, 11000, 11000}, {7, 22000, 22000}, {9, 8000, 8000},
                        {14, 11000, 11000}, {16, 6000, 3000}, {17, 8000, 4000},  {18, 6000, 3000},
                        {-1, 6000, 3000},  {99, 6000, 3000}};
  // Unknown types (-1, 99) get the values of type 0. Types 0, 1, 16, 17 and 18 store half a byte
  // per sample. The others store one byte per sample.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(FileTypeSampleRate(c.type), c.rate);
    EXPECT_EQ(FileTypeBytesPerSecond(c.type), c.bytesPerSecond);
  }
}

TEST(VoxFormat, SoundCardMapping) {
  struct Case {
    int type;
    bool alaw;
    int rate, rateCode, coding, law;
  };
  const Case cases[] = {{0, false, 6000, 1, 1, 1}, {1, false, 8000, 2, 1, 1}, {2, false, 6000, 1, 2, 3},
                        {2, true, 6000, 1, 2, 2},  {3, false, 8000, 1, 2, 3}, {3, true, 8000, 1, 2, 2},
                        {5, true, 6000, 1, 1, 1},  {17, false, 6000, 1, 1, 1}};
  // Byte-coded types take law 2 when A-law is asked for and 3 otherwise. Only type 1 gets rate
  // code 2. Types 5 and 17 map as type 0 does.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << (c.alaw ? " alaw" : ""));
    const auto f = VoxFormatForFileType(c.type, c.alaw);
    EXPECT_EQ(f.deviceRate, c.rate);
    EXPECT_EQ(f.format.rateCode, c.rateCode);
    EXPECT_EQ(f.format.coding, c.coding);
    EXPECT_EQ(f.format.law, c.law);
  }
}

}  // namespace
}  // namespace audio

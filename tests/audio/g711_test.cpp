// G.711 tables: the worked values and agreement with spandsp's reference G.711 coder.
#include "audio/g711.h"

#include <gtest/gtest.h>
#include <spandsp.h>

#include <vector>

#include "audio/vox_format.h"

namespace audio {
namespace {

TEST(G711, WorkedValues) {
  struct Case {
    const char* name;
    const std::array<uint8_t, 256>& table;
    uint8_t in, out;
  };
  // Linear 128 is silence. The mu-law tables invert polarity: 0 compresses to 0x80, 255 to 0x00,
  // and 0x80 expands to 253.
  const Case cases[] = {
      {"A-law silence", kLinearToAlaw, 128, 0xD5},
      {"A-law most negative", kLinearToAlaw, 0, 0x2A},
      {"A-law most positive", kLinearToAlaw, 255, 0xAA},
      {"mu-law silence", kLinearToMulaw, 128, 0x67},
      {"mu-law 127", kLinearToMulaw, 127, 0xFF},
      {"mu-law 0", kLinearToMulaw, 0, 0x80},
      {"mu-law 255", kLinearToMulaw, 255, 0x00},
      {"A-law 0xD5", kAlawToLinear, 0xD5, 128},
      {"mu-law 0xFF", kMulawToLinear, 0xFF, 128},
      {"mu-law 0x7F", kMulawToLinear, 0x7F, 128},
      {"mu-law 0x80", kMulawToLinear, 0x80, 253},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.table[c.in], c.out);
  }
}

TEST(G711, TablesAgreeWithReferenceCoder) {
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    const auto code = static_cast<uint8_t>(i);
    // spandsp works on signed 16-bit values; a table's unsigned 8-bit sample u corresponds to (u -
    // 128) << 8, and back through >> 8 plus 128.
    EXPECT_EQ(kAlawToLinear[i], (alaw_to_linear(code) >> 8) + 128);
    EXPECT_EQ(kMulawToLinear[i], (ulaw_to_linear(code) >> 8) + 128);
    const int x = (i - 128) * 256;
    // Positive inputs are passed to the reference one lower; e.g. i = 255 gives x = 32512, and the
    // reference coder gets 32511.
    EXPECT_EQ(kLinearToAlaw[i], linear_to_alaw(x > 0 ? x - 1 : x));
    // The negated value is compared here, which is where the inversion comes from: i = 0 gives 127
    // × 256 = 32512.
    EXPECT_EQ(kLinearToMulaw[i], linear_to_ulaw((127 - i) * 256));
  }
}

// Mu-law recordings come back polarity-inverted; A-law ones keep their polarity.
TEST(G711, RoundTrips) {
  for (int u = 0; u < 256; ++u) {
    SCOPED_TRACE(u);
    EXPECT_NEAR(kAlawToLinear[kLinearToAlaw[u]], u, 4);
    // Mu-law comes back as 255 - u, within 4.
    EXPECT_NEAR(kMulawToLinear[kLinearToMulaw[u]], 255 - u, 4);
  }
}

TEST(G711, BlockPasses) {
  std::vector<uint8_t> samples = {0, 127, 128, 255};
  // Compresses in place.
  CompandCompress(kLawMulaw, samples);
  EXPECT_EQ(samples, (std::vector<uint8_t>{0x80, 0xFF, 0x67, 0x00}));
  std::vector<uint8_t> out(4);
  CompandExpand(kLawMulaw, samples, out.data());
  EXPECT_EQ(out[1], 128);
  // The linear law copies the bytes through unchanged.
  CompandExpand(kLawLinear, samples, out.data());
  EXPECT_EQ(out, samples);
  std::vector<uint8_t> linear = {128, 0};
  CompandCompress(kLawAlaw, linear);
  EXPECT_EQ(linear, (std::vector<uint8_t>{0xD5, 0x2A}));
}

}  // namespace
}  // namespace audio

// 8-bit unsigned PCM (128 is silence) to G.711 A-law and mu-law codes, by table.
//
// The tables follow the published reference encoder applied to a 16-bit linear
// sample: A-law codes (u - 128) x 256, lowered by 8 above silence; mu-law codes
// (127 - u) x 256, the sample with its sign inverted and moved by one step. Both
// offsets are what the channel has always been sent; they are kept bit for bit.
#pragma once

#include <array>
#include <cstdint>

namespace ttsdest {

constexpr std::uint8_t AlawOfLinear(int linear) {
  int ix = linear < 0 ? (~linear) >> 4 : linear >> 4;
  if (ix > 15) {
    int exponent = 1;
    while (ix > 16 + 15) {
      ix >>= 1;
      ++exponent;
    }
    ix -= 16;
    ix += exponent << 4;
  }
  if (linear >= 0) ix |= 0x80;
  return static_cast<std::uint8_t>(ix ^ 0x55);
}

constexpr std::uint8_t MulawOfLinear(int linear) {
  int magnitude = (linear < 0 ? (~linear) >> 2 : linear >> 2) + 33;
  if (magnitude > 0x1FFF) magnitude = 0x1FFF;
  int segment = 1;
  for (int i = magnitude >> 6; i != 0; i >>= 1) ++segment;
  const int high = 8 - segment;
  const int low = 0x0F - ((magnitude >> segment) & 0x0F);
  int code = (high << 4) | low;
  if (linear >= 0) code |= 0x80;
  return static_cast<std::uint8_t>(code);
}

inline constexpr std::array<std::uint8_t, 256> kAlawOfPcm8 = [] {
  std::array<std::uint8_t, 256> t{};
  for (int u = 0; u < 256; ++u) t[u] = AlawOfLinear((u - 128) * 256 - (u > 128 ? 8 : 0));
  return t;
}();

inline constexpr std::array<std::uint8_t, 256> kMulawOfPcm8 = [] {
  std::array<std::uint8_t, 256> t{};
  for (int u = 0; u < 256; ++u) t[u] = MulawOfLinear((127 - u) * 256);
  return t;
}();

static_assert(kAlawOfPcm8[0] == 0x2A && kAlawOfPcm8[128] == 0xD5 && kAlawOfPcm8[129] == 0xDA &&
              kAlawOfPcm8[255] == 0xAA);
static_assert(kMulawOfPcm8[0] == 0x80 && kMulawOfPcm8[127] == 0xFF && kMulawOfPcm8[128] == 0x67 &&
              kMulawOfPcm8[255] == 0x00);

}  // namespace ttsdest

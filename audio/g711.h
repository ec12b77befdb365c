// G.711 A-law and mu-law companding between 8-bit codes and 8-bit unsigned linear
// samples (offset 128), as four 256-entry tables indexed by the input byte.
//
// Expanding takes the G.711 value scaled to 16 bits, shifts it right arithmetically by
// 8 (a floor division) and adds 128. Compressing has two deliberate asymmetries that
// stored recordings depend on:
// - A-law: x = (u - 128) * 256, and x - 1 for positive x, so a value lying exactly on a
//   boundary between two codes takes the code nearer zero (128 -> 0xD5, 0 -> 0x2A,
//   255 -> 0xAA);
// - mu-law: x = (127 - u) * 256, the sign inverted and moved by one step (128 -> 0x67,
//   127 -> 0xFF, 0 -> 0x80, 255 -> 0x00). Mu-law recordings of the sound card are
//   therefore polarity-inverted; they sound the same.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace audio {

namespace g711 {

// G.711 A-law value of a code, the 13-bit value times 8.
constexpr int AlawToLinear16(uint8_t code) {
  code ^= 0x55;
  int value = (code & 0x0F) << 4;
  const int segment = (code & 0x70) >> 4;
  value = segment ? (value + 0x108) << (segment - 1) : value + 8;
  return (code & 0x80) ? value : -value;
}

// G.711 mu-law value of a code, the 14-bit value times 4.
constexpr int MulawToLinear16(uint8_t code) {
  code = static_cast<uint8_t>(~code);
  const int t = (((code & 0x0F) << 3) + 0x84) << ((code & 0x70) >> 4);
  return (code & 0x80) ? 0x84 - t : t - 0x84;
}

constexpr int TopBit(int value) {
  int bit = -1;
  while (value) {
    ++bit;
    value >>= 1;
  }
  return bit;
}

// G.711 A-law code of a 16-bit linear value.
constexpr uint8_t Linear16ToAlaw(int linear) {
  int mask = 0xD5;
  if (linear < 0) {
    mask = 0x55;
    linear = -linear - 1;
  }
  const int segment = TopBit(linear | 0xFF) - 7;
  if (segment >= 8) return static_cast<uint8_t>(0x7F ^ mask);
  const int quantum = (linear >> (segment ? segment + 3 : 4)) & 0x0F;
  return static_cast<uint8_t>(((segment << 4) | quantum) ^ mask);
}

// G.711 mu-law code of a 16-bit linear value.
constexpr uint8_t Linear16ToMulaw(int linear) {
  int mask = 0xFF;
  if (linear < 0) {
    linear = 0x84 - linear - 1;
    mask = 0x7F;
  } else {
    linear = 0x84 + linear;
  }
  const int segment = TopBit(linear | 0xFF) - 7;
  if (segment >= 8) return static_cast<uint8_t>(0x7F ^ mask);
  const int quantum = (linear >> (segment + 3)) & 0x0F;
  return static_cast<uint8_t>(((segment << 4) | quantum) ^ mask);
}

template <typename F>
constexpr std::array<uint8_t, 256> MakeTable(F f) {
  std::array<uint8_t, 256> table{};
  for (int i = 0; i < 256; ++i) table[i] = f(i);
  return table;
}

}  // namespace g711

// Code to 8-bit linear sample.
inline constexpr std::array<uint8_t, 256> kAlawToLinear = g711::MakeTable(
    [](int code) { return static_cast<uint8_t>((g711::AlawToLinear16(static_cast<uint8_t>(code)) >> 8) + 128); });
inline constexpr std::array<uint8_t, 256> kMulawToLinear = g711::MakeTable(
    [](int code) { return static_cast<uint8_t>((g711::MulawToLinear16(static_cast<uint8_t>(code)) >> 8) + 128); });

// 8-bit linear sample to code.
inline constexpr std::array<uint8_t, 256> kLinearToAlaw = g711::MakeTable([](int u) {
  const int x = (u - 128) * 256;
  return g711::Linear16ToAlaw(x > 0 ? x - 1 : x);
});
inline constexpr std::array<uint8_t, 256> kLinearToMulaw =
    g711::MakeTable([](int u) { return g711::Linear16ToMulaw((127 - u) * 256); });

// Expands companded codes to linear samples (in and out may be the same buffer).
// law is kLawAlaw or kLawMulaw; any other law copies.
void CompandExpand(int law, std::span<const uint8_t> in, uint8_t* out);

// Compresses linear samples to codes in place (kLawAlaw or kLawMulaw; others leave
// the samples unchanged).
void CompandCompress(int law, std::span<uint8_t> samples);

}  // namespace audio

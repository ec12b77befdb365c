// Bytes for test fixtures.
#include "tests/support/wave_bytes.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string_view>

namespace testing_support {

// A linear congruential step wrapping modulo 2^32; each byte is bits 16 to 23 of the state, so the
// same seed always gives the same bytes.
Bytes Noise(std::size_t n, unsigned seed) {
  Bytes b(n);
  std::uint32_t x = seed;
  for (auto& v : b) {
    x = x * 1103515245 + 12345;
    v = static_cast<unsigned char>(x >> 16);
  }
  return b;
}

// All fields are little-endian; the RIFF size 36 + data counts "WAVE" (4), the fmt chunk (24) and
// the data header (8). With one 8-bit channel, byte rate equals rate and block align is 1; 4000
// data bytes give a 4044-byte file.
Bytes Wave(const Bytes& data, unsigned rate, unsigned tag) {
  Bytes w;
  auto u32 = [&w](unsigned v) { for (int i = 0; i < 4; ++i) w.push_back(static_cast<unsigned char>(v >> (8 * i))); };
  auto u16 = [&w](unsigned v) { for (int i = 0; i < 2; ++i) w.push_back(static_cast<unsigned char>(v >> (8 * i))); };
  auto tag4 = [&w](std::string_view t) { for (char c : t) w.push_back(static_cast<unsigned char>(c)); };
  tag4("RIFF"); u32(static_cast<unsigned>(36 + data.size())); tag4("WAVE");
  tag4("fmt "); u32(16); u16(tag); u16(1); u32(rate); u32(rate); u16(1); u16(8);
  tag4("data"); u32(static_cast<unsigned>(data.size()));
  w.insert(w.end(), data.begin(), data.end());
  return w;
}

// Chunks are walked from offset 12, just past the RIFF header and "WAVE"; each has a 4-byte id and
// a little-endian 32-bit size.
Bytes DataChunk(const Bytes& file) {
  std::size_t pos = 12;
  while (pos + 8 <= file.size()) {
    const std::size_t size = file[pos + 4] | (file[pos + 5] << 8) | (file[pos + 6] << 16) |
                             (static_cast<std::size_t>(file[pos + 7]) << 24);
    if (std::string_view(reinterpret_cast<const char*>(file.data()) + pos, 4) == "data")
      return Bytes(file.begin() + static_cast<long>(pos) + 8,
                   file.begin() + static_cast<long>(std::min(file.size(), pos + 8 + size)));
    // An odd-sized chunk is followed by one pad byte, so a 5-byte chunk advances pos by 14.
    pos += 8 + size + (size & 1);
  }
  return {};
}

// Open or write failures are not reported.
void Write(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as no bytes.
Bytes Read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace testing_support

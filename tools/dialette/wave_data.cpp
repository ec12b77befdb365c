// Reading and writing WAVE images.
#include "tools/dialette/wave_data.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace dialette {
namespace {

std::uint32_t Get32(std::span<const std::uint8_t> b, std::size_t at) {
  // Little-endian. The top byte is widened to 32 bits before the shift so that a byte of 0x80 or
  // more is not shifted into the sign of an int.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t Get16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  // Least significant byte first. For example, 36 is written as 0x24 0x00 0x00 0x00.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Tags and data are put byte by byte or copied into place: GCC 12 at -O3 warns falsely
// (-Wstringop-overflow) on inserting into a vector that has just grown.
void PutTag(std::vector<std::uint8_t>& out, const char (&tag)[5]) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}
bool Tag(std::span<const std::uint8_t> b, std::size_t at, const char* tag) {
  // The size check comes first, so a tag that runs past the end compares false instead of reading
  // out of bounds.
  return b.size() >= at + 4 && std::memcmp(b.data() + at, tag, 4) == 0;
}

// A file that cannot be opened gives an empty vector, which ParseWave rejects. Reading stops after
// limit bytes.
std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path, std::size_t limit = SIZE_MAX) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes;
  char c;
  while (bytes.size() < limit && in.get(c)) bytes.push_back(static_cast<std::uint8_t>(c));
  return bytes;
}

}  // namespace

// Chunks are walked from offset 12, the first byte after "RIFF", the size and "WAVE". A fmt chunk
// must come before the data chunk. The data chunk ends the walk, and a later fmt is never seen.
std::optional<WaveData> ParseWave(std::span<const std::uint8_t> bytes) {
  if (!Tag(bytes, 0, "RIFF") || !Tag(bytes, 8, "WAVE")) return std::nullopt;
  std::optional<platform::WAVEFORMATEX> format;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::uint32_t size = Get32(bytes, at + 4);
    const std::size_t body = at + 8;
    if (Tag(bytes, at, "fmt ")) {
      // Bytes past the first 16 of a longer fmt chunk are skipped by the chunk step.
      if (size < 16 || body + 16 > bytes.size()) return std::nullopt;
      platform::WAVEFORMATEX f;
      f.wFormatTag = Get16(bytes, body);
      f.nChannels = Get16(bytes, body + 2);
      f.nSamplesPerSec = Get32(bytes, body + 4);
      f.nAvgBytesPerSec = Get32(bytes, body + 8);
      f.nBlockAlign = Get16(bytes, body + 12);
      f.wBitsPerSample = Get16(bytes, body + 14);
      format = f;
    } else if (Tag(bytes, at, "data")) {
      if (!format) return std::nullopt;
      // A file still being written may say less or more than it holds: take what is there.
      const std::size_t end = std::min<std::size_t>(bytes.size(), body + size);
      return WaveData{*format, std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(body),
                                                         bytes.begin() + static_cast<std::ptrdiff_t>(end))};
    }
    // Chunks are padded to an even length. For example, a 3-byte chunk at 12 is followed by the
    // next one at 12 + 8 + 3 + 1 = 24.
    at = body + size + (size & 1);
  }
  return std::nullopt;
}

std::optional<WaveData> ReadWave(const std::filesystem::path& path) { return ParseWave(ReadAll(path)); }

std::optional<platform::WAVEFORMATEX> ReadWaveFormat(const std::filesystem::path& path) {
  // The file driver's header is 44 bytes; other writers may put chunks before the data.
  auto head = ParseWave(ReadAll(path, 4096));
  if (!head) return std::nullopt;
  return head->format;
}

std::vector<std::uint8_t> WaveImage(const WaveData& wave) {
  std::vector<std::uint8_t> out;
  out.reserve(44 + wave.data.size());
  const auto data_size = static_cast<std::uint32_t>(wave.data.size());
  PutTag(out, "RIFF");
  // The 36 is the 4 bytes of "WAVE", the 8 + 16 of the fmt chunk and the 8 of the data chunk's
  // header. For example, 1000 data bytes give 1036 here and a 1044-byte image.
  Put32(out, 36 + data_size);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);
  Put16(out, wave.format.wFormatTag);
  Put16(out, wave.format.nChannels);
  Put32(out, wave.format.nSamplesPerSec);
  Put32(out, wave.format.nAvgBytesPerSec);
  Put16(out, wave.format.nBlockAlign);
  Put16(out, wave.format.wBitsPerSample);
  PutTag(out, "data");
  Put32(out, data_size);
  const std::size_t header = out.size();
  out.resize(header + wave.data.size());
  // The copy is skipped for empty data, whose data() pointer may be null.
  if (!wave.data.empty()) std::memcpy(out.data() + header, wave.data.data(), wave.data.size());
  return out;
}

}  // namespace dialette

// Reading and writing the RIFF WAVE container.
#include "platform/wave/wav_container.h"

#include <cstring>
#include <fstream>

namespace platform::wave_internal {
namespace {

// Stores the low 16 bits little-endian, low byte first; the casts drop anything above bit 15.
void Put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
// Writes the low half and then the high half, so 0x12345678 lands as the bytes 78 56 34 12.
void Put32(std::uint8_t* p, std::uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}
std::uint32_t Get16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
std::uint32_t Get32(const std::uint8_t* p) { return Get16(p) | (Get16(p + 2) << 16); }

}  // namespace

// The RIFF size counts every byte after its own first 8: "WAVE" (4), the fmt chunk (8 + 16) and
// the data chunk header (8) make 36, so 1000 data bytes give 1036. The fmt chunk is always 16
// bytes, so cbSize is not written.
std::array<std::uint8_t, kWavHeaderSize> WavHeader(const WAVEFORMATEX& format, std::uint32_t data_bytes) {
  std::array<std::uint8_t, kWavHeaderSize> h{};
  std::memcpy(h.data(), "RIFF", 4);
  Put32(h.data() + 4, 36 + data_bytes);
  std::memcpy(h.data() + 8, "WAVEfmt ", 8);
  Put32(h.data() + 16, 16);
  Put16(h.data() + 20, format.wFormatTag);
  Put16(h.data() + 22, format.nChannels);
  Put32(h.data() + 24, format.nSamplesPerSec);
  Put32(h.data() + 28, format.nAvgBytesPerSec);
  Put16(h.data() + 32, format.nBlockAlign);
  Put16(h.data() + 34, format.wBitsPerSample);
  std::memcpy(h.data() + 36, "data", 4);
  Put32(h.data() + 40, data_bytes);
  return h;
}

// The file size is taken first so that the chunk walk and the clamp on the data size stop at the
// real end of the file.
std::optional<WavData> ReadWavLayout(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  in.seekg(0, std::ios::end);
  const std::uint64_t file_size = static_cast<std::uint64_t>(in.tellg());
  in.seekg(0);
  std::uint8_t riff[12];
  if (!in.read(reinterpret_cast<char*>(riff), sizeof riff)) return std::nullopt;
  if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) return std::nullopt;
  std::optional<WAVEFORMATEX> format;
  std::uint64_t position = 12;
  // A chunk header needs 8 bytes; fewer left means the data chunk was never found.
  while (position + 8 <= file_size) {
    std::uint8_t chunk[8];
    in.seekg(static_cast<std::streamoff>(position));
    if (!in.read(reinterpret_cast<char*>(chunk), sizeof chunk)) return std::nullopt;
    const std::uint64_t size = Get32(chunk + 4);
    const std::uint64_t body = position + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      // Only the first 16 bytes are read; any longer fmt body is skipped by the step below, and
      // w.cbSize stays 0.
      if (size < 16 || body + 16 > file_size) return std::nullopt;
      std::uint8_t f[16];
      if (!in.read(reinterpret_cast<char*>(f), sizeof f)) return std::nullopt;
      WAVEFORMATEX w;
      w.wFormatTag = static_cast<WORD>(Get16(f));
      w.nChannels = static_cast<WORD>(Get16(f + 2));
      w.nSamplesPerSec = Get32(f + 4);
      w.nAvgBytesPerSec = Get32(f + 8);
      w.nBlockAlign = static_cast<WORD>(Get16(f + 12));
      w.wBitsPerSample = static_cast<WORD>(Get16(f + 14));
      format = w;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // A data chunk seen before any fmt chunk fails the whole read.
      if (!format) return std::nullopt;
      // A file cut short keeps the data it has.
      return WavData{*format, body, std::min(size, file_size - body)};
    }
    // Chunk bodies are padded to an even length, so a 7-byte body at offset 20 puts the next chunk
    // at 28.
    position = body + size + (size & 1);
  }
  return std::nullopt;
}

}  // namespace platform::wave_internal

// Walking the chunks of a RIFF file (WAVE files are RIFF forms). Header-only, with the
// bytes read by the caller, so that code which reads through its own file calls, or
// may not link the platform (the simulated board runtime), walks them the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>

namespace platform::riff {

constexpr std::uint32_t FourCC(const char (&id)[5]) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[0])) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[3])) << 24;
}

inline constexpr std::uint32_t kRiff = FourCC("RIFF");
inline constexpr std::uint32_t kWave = FourCC("WAVE");
inline constexpr std::uint32_t kFmt = FourCC("fmt ");
inline constexpr std::uint32_t kData = FourCC("data");

// A little-endian 32-bit number.
inline std::uint32_t Get32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

struct Chunk {
  std::uint32_t size = 0;
  std::int64_t dataStart = 0;  // first byte after the chunk header (after the form type for RIFF)
  // Where the next chunk starts: chunks are padded to an even size.
  std::int64_t End() const { return dataStart + size + (size & 1); }
};

// The search ran out of chunks, or of file, without finding the chunk.
inline constexpr std::int64_t kChunkNotFound = 0;

// Searches the chunks in [from, end) for id; for a RIFF chunk the form type must match
// too (its size then leaves out the form type). read_at(offset, buffer, count) returns
// the count read (short at the end of the file) or a negative failure, which the
// search returns as its error; else the error is kChunkNotFound.
template <typename ReadAt>
std::expected<Chunk, std::int64_t> FindChunk(ReadAt&& read_at, std::int64_t from, std::int64_t end, std::uint32_t id,
                                             std::uint32_t formType = 0) {
  std::int64_t position = from;
  while (position + 8 <= end) {
    std::uint8_t header[12];
    const std::size_t want = id == kRiff ? 12 : 8;
    const std::int64_t got = read_at(position, header, want);
    if (got < 0) return std::unexpected(got);
    if (got < static_cast<std::int64_t>(want)) break;
    Chunk chunk{Get32(header + 4), position + 8};
    if (Get32(header) == id && (id != kRiff || Get32(header + 8) == formType)) {
      if (id == kRiff) {
        chunk.size -= chunk.size < 4 ? chunk.size : 4;
        chunk.dataStart += 4;
      }
      return chunk;
    }
    position = chunk.End();
  }
  return std::unexpected(kChunkNotFound);
}

}  // namespace platform::riff

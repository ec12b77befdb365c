// The on-disk layout of an indexed prompt file: a 24-byte header, a directory of
// 12-byte entries (entry k - 1 describes prompt k) and the raw VOX data of the
// prompts. All fields are little-endian 32-bit values.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace qrvlx {

inline constexpr std::size_t kIpfHeaderBytes = 24;
inline constexpr std::size_t kIpfEntryBytes = 12;
inline constexpr std::uint32_t kIpfMaxPrompts = 2728;

// File type codes that the phrase code names (the VOX layouts are 0 to 3).
inline constexpr int kVox24K = 0;
inline constexpr int kVox32K = 1;
inline constexpr int kVox48K = 2;
inline constexpr int kVox64K = 3;
inline constexpr int kVoxUseProp = 18;
inline constexpr int kVoxUndef = 19;

// The header as read; the reserved words are kept so a dump or a copy shows
// exactly what the file holds.
struct IpfHeader {
  std::uint32_t entryCount = 0;
  std::uint32_t digRate = 0;
  std::uint32_t promptCount = 0;
  std::uint32_t reserved1 = 0;
  std::uint32_t dataBytes = 0;
  std::uint32_t reserved2 = 0;
};

struct IpfDirEntry {
  std::uint32_t offset = 0;  // from the start of the file
  std::uint32_t length = 0;  // bytes of prompt data
  std::uint32_t reserved = 0;
};

[[nodiscard]] IpfHeader DecodeIpfHeader(std::span<const std::uint8_t, kIpfHeaderBytes> bytes);
[[nodiscard]] std::array<std::uint8_t, kIpfHeaderBytes> EncodeIpfHeader(const IpfHeader& header);
[[nodiscard]] IpfDirEntry DecodeIpfDirEntry(std::span<const std::uint8_t, kIpfEntryBytes> bytes);

// Builds a whole prompt file from the prompts' VOX data: one directory entry per
// prompt, the data packed after the directory in prompt order.
[[nodiscard]] std::vector<std::uint8_t> BuildIpfImage(std::uint32_t digRate,
                                                      std::span<const std::vector<std::uint8_t>> prompts);

// "24 Kbps" ... "64 Kbps" for 0 to 3, "UseProp", "Undef", else "?VoxType?".
[[nodiscard]] const char* VoxTypeName(int voxType);

// The header rate that describes data of a VOX type: 8000 for the 8 kHz layouts,
// 6000 otherwise.
[[nodiscard]] std::uint32_t VoxTypeRate(int voxType);

}  // namespace qrvlx

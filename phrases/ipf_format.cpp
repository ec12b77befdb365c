// Encoding and decoding of the indexed prompt file layout.
#include "phrases/ipf_format.h"

#include <algorithm>

namespace qrvlx {
namespace {

// Reads a little-endian 32-bit value with p[0] as the lowest byte, so the bytes 01 02 00 00 give
// 0x0201 = 513.
std::uint32_t Get32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

// Inverse of Get32: it writes v lowest byte first, and each uint8_t cast keeps only the low 8 bits
// of its shift.
void Put32(std::uint8_t* p, std::uint32_t v) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
  p[2] = std::uint8_t(v >> 16);
  p[3] = std::uint8_t(v >> 24);
}

}  // namespace

// The six header words are read at offsets 0, 4, ..., 20 in the same order as the fields of
// IpfHeader, which the brace initialization follows.
IpfHeader DecodeIpfHeader(std::span<const std::uint8_t, kIpfHeaderBytes> bytes) {
  const std::uint8_t* p = bytes.data();
  return {Get32(p), Get32(p + 4), Get32(p + 8), Get32(p + 12), Get32(p + 16), Get32(p + 20)};
}

std::array<std::uint8_t, kIpfHeaderBytes> EncodeIpfHeader(const IpfHeader& h) {
  std::array<std::uint8_t, kIpfHeaderBytes> out{};
  Put32(out.data(), h.entryCount);
  Put32(out.data() + 4, h.digRate);
  Put32(out.data() + 8, h.promptCount);
  Put32(out.data() + 12, h.reserved1);
  Put32(out.data() + 16, h.dataBytes);
  Put32(out.data() + 20, h.reserved2);
  return out;
}

IpfDirEntry DecodeIpfDirEntry(std::span<const std::uint8_t, kIpfEntryBytes> bytes) {
  const std::uint8_t* p = bytes.data();
  return {Get32(p), Get32(p + 4), Get32(p + 8)};
}

std::vector<std::uint8_t> BuildIpfImage(std::uint32_t digRate,
                                        std::span<const std::vector<std::uint8_t>> prompts) {
  // Example with two prompts of 100 and 50 bytes: dataStart = 24 + 12 * 2 = 48 and the image is
  // 198 bytes. Entry 0, at byte 24, holds offset 48 and length 100. Entry 1, at byte 36, holds
  // offset 148 and length 50.
  const std::size_t dataStart = kIpfHeaderBytes + kIpfEntryBytes * prompts.size();
  std::size_t dataBytes = 0;
  for (const auto& p : prompts) dataBytes += p.size();

  std::vector<std::uint8_t> image(dataStart + dataBytes);
  IpfHeader h;
  h.entryCount = std::uint32_t(prompts.size());
  h.digRate = digRate;
  h.promptCount = std::uint32_t(prompts.size());
  h.dataBytes = std::uint32_t(dataBytes);
  const auto header = EncodeIpfHeader(h);
  std::copy(header.begin(), header.end(), image.begin());

  std::size_t offset = dataStart;
  for (std::size_t k = 0; k < prompts.size(); ++k) {
    // The third word of each entry stays zero from the vector's value initialization, as do the
    // header's reserved words.
    std::uint8_t* entry = image.data() + kIpfHeaderBytes + kIpfEntryBytes * k;
    Put32(entry, std::uint32_t(offset));
    Put32(entry + 4, std::uint32_t(prompts[k].size()));
    std::copy(prompts[k].begin(), prompts[k].end(), image.begin() + std::ptrdiff_t(offset));
    offset += prompts[k].size();
  }
  return image;
}

const char* VoxTypeName(int voxType) {
  switch (voxType) {
    case kVox24K: return "24 Kbps";
    case kVox32K: return "32 Kbps";
    case kVox48K: return "48 Kbps";
    case kVox64K: return "64 Kbps";
    case kVoxUseProp: return "UseProp";
    case kVoxUndef: return "Undef";
    default: return "?VoxType?";
  }
}

// Only the 32K and 64K codes give 8000; every other code, including UseProp, Undef and unknown
// values, gives 6000.
std::uint32_t VoxTypeRate(int voxType) {
  return voxType == kVox32K || voxType == kVox64K ? 8000 : 6000;
}

}  // namespace qrvlx

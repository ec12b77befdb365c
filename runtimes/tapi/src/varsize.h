// Filling the variable part of TAPI's structures: strings after the fixed part, at
// offsets from the structure's start, as far as the caller's buffer reaches.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace tapisim {

class VarFiller {
 public:
  // `base` is the structure, `total` its dwTotalSize, `fixed` its fixed part's size.
  VarFiller(void* base, std::uint32_t total, std::uint32_t fixed)
      : base_(static_cast<char*>(base)), total_(total), used_(fixed), needed_(fixed) {}

  // Places a NUL-terminated string; size and offset stay 0 when it does not fit
  // (or is empty).
  void Put(std::string_view text, std::uint32_t& size, std::uint32_t& offset) {
    size = 0;
    offset = 0;
    if (text.empty()) return;
    PutBytes(text.data(), static_cast<std::uint32_t>(text.size()), 1, size, offset);
  }
  // Places raw bytes (an id, a list); `extra` zero bytes follow them.
  void PutBytes(const void* data, std::uint32_t count, std::uint32_t extra, std::uint32_t& size,
                std::uint32_t& offset) {
    const std::uint32_t length = count + extra;
    needed_ += length;
    if (used_ + length > total_) return;
    std::memcpy(base_ + used_, data, count);
    std::memset(base_ + used_ + count, 0, extra);
    size = length;
    offset = used_;
    used_ += length;
  }
  std::uint32_t used() const { return used_; }
  std::uint32_t needed() const { return needed_; }

 private:
  char* base_;
  std::uint32_t total_;
  std::uint32_t used_;
  std::uint32_t needed_;
};

// Zeroes a structure's fixed part, keeping dwTotalSize.
template <class T>
void ClearFixed(T* structure) {
  const std::uint32_t total = structure->dwTotalSize;
  std::memset(static_cast<void*>(structure), 0, sizeof(T));
  structure->dwTotalSize = total;
}

}  // namespace tapisim

// Little-endian numbers and texts at fixed offsets of a DM3 message body, bounded by
// the body in use: a read past it gives nothing, a write past the buffer fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "mntlib.h"

namespace dlgsim {

class BodyReader {
 public:
  explicit BodyReader(const MNT_MMB& mmb)
      : body_(mmb.body), size_(mmb.hdr.body_size < MNT_MAX_BODY ? mmb.hdr.body_size : MNT_MAX_BODY) {}
  unsigned size() const { return size_; }
  std::optional<std::uint32_t> Number(unsigned at, unsigned bytes) const {
    if (at > size_ || bytes > size_ - at) return std::nullopt;
    std::uint32_t v = 0;
    for (unsigned i = 0; i < bytes; ++i) v |= static_cast<std::uint32_t>(body_[at + i]) << (8 * i);
    return v;
  }
  std::optional<std::string> Bytes(unsigned at, unsigned n) const {
    if (at > size_ || n > size_ - at) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(body_ + at), n);
  }
  // A zero-terminated text in a field of `field` bytes.
  std::optional<std::string> Text(unsigned at, unsigned field) const {
    auto bytes = Bytes(at, field);
    if (!bytes) return std::nullopt;
    return bytes->substr(0, bytes->find('\0'));
  }

 private:
  const unsigned char* body_;
  unsigned size_;
};

class BodyWriter {
 public:
  explicit BodyWriter(MNT_MMB& mmb) : mmb_(mmb) { mmb.hdr.body_size = 0; }
  bool Number(std::uint32_t v, unsigned bytes) {
    if (bytes > MNT_MAX_BODY - at_) return false;
    for (unsigned i = 0; i < bytes; ++i) mmb_.body[at_++] = static_cast<unsigned char>(v >> (8 * i));
    mmb_.hdr.body_size = static_cast<unsigned short>(at_);
    return true;
  }
  bool Bytes(std::string_view data) {
    if (data.size() > MNT_MAX_BODY - at_) return false;
    for (char c : data) mmb_.body[at_++] = static_cast<unsigned char>(c);
    mmb_.hdr.body_size = static_cast<unsigned short>(at_);
    return true;
  }
  unsigned at() const { return at_; }

 private:
  MNT_MMB& mmb_;
  unsigned at_ = 0;
};

}  // namespace dlgsim

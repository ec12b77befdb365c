// Little-endian field writing and reading for DM3 message bodies, and the field
// descriptors that name a field's type, element count and offset.
//
// A descriptor is type << 19 | (count - 1) << 11 | offset; it travels as 24 bits in
// call-information entries, which is why a text of up to 256 characters still fits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace voip {

// Field types of the message-field coding.
enum FieldType : std::uint32_t {
  kQtInt8 = 0,
  kQtUint8 = 4,
  kQtUint16 = 5,
  kQtUint24 = 6,
  kQtUint32 = 7,
  kQtChar = 10,
  kQtCompDesc = 16,  // a 6-byte component address
  kQtParm = 17,
};

constexpr std::uint32_t FieldDescriptor(FieldType type, std::uint32_t count, std::uint32_t offset = 0) {
  return (static_cast<std::uint32_t>(type) << 19) + ((count - 1) << 11) + offset;
}

// Appends fields to a body, end to end.
class BodyWriter {
 public:
  void U8(std::uint8_t v) { bytes_.push_back(v); }
  void U16(std::uint16_t v) { Le(v, 2); }
  void U24(std::uint32_t v) { Le(v, 3); }
  void U32(std::uint32_t v) { Le(v, 4); }
  void Zeros(std::size_t n) { bytes_.insert(bytes_.end(), n, 0); }
  void Bytes(std::span<const std::uint8_t> b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
  void Text(std::string_view s) { bytes_.insert(bytes_.end(), s.begin(), s.end()); }
  // A text field of `width` bytes: the text, cut to `width`, then zeros.
  void TextField(std::string_view s, std::size_t width) {
    const std::size_t n = s.size() < width ? s.size() : width;
    Text(s.substr(0, n));
    Zeros(width - n);
  }
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  void Le(std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  std::vector<std::uint8_t> bytes_;
};

// Reads fields from a received body; every read past the end fails and leaves the
// position unchanged, so a short message is never read beyond its end.
class BodyReader {
 public:
  explicit BodyReader(std::span<const std::uint8_t> body) : body_(body) {}
  bool U8(std::uint8_t& v) { return Le(v, 1); }
  bool U16(std::uint16_t& v) { return Le(v, 2); }
  bool U24(std::uint32_t& v) { return Le(v, 3); }
  bool U32(std::uint32_t& v) { return Le(v, 4); }
  bool Bytes(std::size_t n, std::span<const std::uint8_t>& out) {
    if (body_.size() - pos_ < n) return false;
    out = body_.subspan(pos_, n);
    pos_ += n;
    return true;
  }
  std::size_t Position() const { return pos_; }

 private:
  template <typename T>
  bool Le(T& v, std::size_t n) {
    if (body_.size() - pos_ < n) return false;
    std::uint32_t x = 0;
    for (std::size_t i = 0; i < n; ++i) x |= static_cast<std::uint32_t>(body_[pos_ + i]) << (8 * i);
    v = static_cast<T>(x);
    pos_ += n;
    return true;
  }
  std::span<const std::uint8_t> body_;
  std::size_t pos_ = 0;
};

}  // namespace voip

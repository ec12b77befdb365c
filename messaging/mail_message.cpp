// Encoding and decoding of the request record.
#include "messaging/mail_message.h"

#include <algorithm>
#include <cstring>

namespace qrvlx::messaging {

namespace {

// Layout: type 0–1, requestId 2–3, targetLine 4–5, sourceLine 6–7, broadcast 8–11, text1 12–523,
// text2 524–1035; 12 + 512 + 512 = 1036, which the assert checks.
constexpr std::size_t kTypeOffset = 0;
constexpr std::size_t kRequestIdOffset = 2;
constexpr std::size_t kTargetLineOffset = 4;
constexpr std::size_t kSourceLineOffset = 6;
constexpr std::size_t kBroadcastOffset = 8;
constexpr std::size_t kText1Offset = 12;
constexpr std::size_t kText2Offset = kText1Offset + kTextFieldSize;
static_assert(kText2Offset + kTextFieldSize == kMailMessageSize);

// Writes the value little-endian byte by byte, whatever the host order: type 0x111 becomes the
// bytes 0x11, 0x01.
template <class T>
void Put(MailRecord& record, std::size_t offset, T value) {
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    record[offset + i] = static_cast<std::byte>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xFF);
  }
}

// Reassembles the same little-endian bytes; the size of T decides how many bytes are read.
template <class T>
T Get(std::span<const std::byte, kMailMessageSize> record, std::size_t offset) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) value |= std::to_integer<std::uint64_t>(record[offset + i]) << (8 * i);
  return static_cast<T>(value);
}

// At most 511 bytes are copied. The record starts zeroed, so the rest of the field, terminator
// included, stays zero.
void PutText(MailRecord& record, std::size_t offset, std::string_view text) {
  const std::string field = FieldText(text);
  std::memcpy(record.data() + offset, field.data(), field.size());
}

// The view spans exactly one field, so a text with no zero in it stops at 511 characters inside
// the field.
std::string GetText(std::span<const std::byte, kMailMessageSize> record, std::size_t offset) {
  const char* field = reinterpret_cast<const char*>(record.data() + offset);
  return FieldText(std::string_view(field, kTextFieldSize));
}

}  // namespace

std::string FieldText(std::string_view text) {
  // find gives npos when there is no zero, and then the smaller of size and 511 decides. For
  // example, "ab\0cd" gives "ab", and a 600-character text gives its first 511.
  const std::size_t end = std::min({text.find('\0'), text.size(), kMaxTextLength});
  return std::string(text.substr(0, end));
}

MailRecord Encode(const MailMessage& message) {
  MailRecord record{};
  Put(record, kTypeOffset, message.type);
  Put(record, kRequestIdOffset, message.requestId);
  Put(record, kTargetLineOffset, message.targetLine);
  Put(record, kSourceLineOffset, message.sourceLine);
  Put(record, kBroadcastOffset, message.broadcast);
  PutText(record, kText1Offset, message.text1);
  PutText(record, kText2Offset, message.text2);
  return record;
}

MailMessage Decode(std::span<const std::byte, kMailMessageSize> record) {
  MailMessage message;
  message.type = Get<std::uint16_t>(record, kTypeOffset);
  message.requestId = Get<std::uint16_t>(record, kRequestIdOffset);
  message.targetLine = Get<std::uint16_t>(record, kTargetLineOffset);
  message.sourceLine = Get<std::uint16_t>(record, kSourceLineOffset);
  message.broadcast = Get<std::uint32_t>(record, kBroadcastOffset);
  message.text1 = GetText(record, kText1Offset);
  message.text2 = GetText(record, kText2Offset);
  return message;
}

}  // namespace qrvlx::messaging

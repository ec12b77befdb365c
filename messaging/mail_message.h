// The record every request and reply between line controls and the hub travels in:
// 1036 bytes, little-endian, two zero-terminated 512-byte texts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qrvlx::messaging {

// Message types.
inline constexpr std::uint16_t kHubRequest = 0x111;         // to the hub, or from the hub to a line
inline constexpr std::uint16_t kHubReply = 0x112;           // to a sync slot
inline constexpr std::uint16_t kHubAsyncRequest = 0x121;
inline constexpr std::uint16_t kHubAsyncReply = 0x122;      // to an async slot
inline constexpr std::uint16_t kQrvlxRequest = 0x211;       // line to line
inline constexpr std::uint16_t kQrvlxReply = 0x212;
inline constexpr std::uint16_t kQrvlxAsyncRequest = 0x221;
inline constexpr std::uint16_t kQrvlxAsyncReply = 0x222;

inline constexpr std::size_t kMailMessageSize = 1036;
inline constexpr std::size_t kTextFieldSize = 512;
inline constexpr std::size_t kMaxTextLength = kTextFieldSize - 1;

struct MailMessage {
  std::uint16_t type = 0;
  std::uint16_t requestId = 0;   // asynchronous requests and their replies; 0 otherwise
  std::uint16_t targetLine = 0;  // line the message is addressed to
  std::uint16_t sourceLine = 0;  // line of the sender; 0 from the hub
  std::uint32_t broadcast = 0;   // non-zero: no reply is sent
  std::string text1;             // request text, or the reply text in a reply
  std::string text2;             // request type text
};

using MailRecord = std::array<std::byte, kMailMessageSize>;

// A text as it travels: up to its first zero, at most 511 characters.
std::string FieldText(std::string_view text);

// The record of a message: texts cut to 511 characters, everything else zero.
MailRecord Encode(const MailMessage& message);
// The message of a whole record. A text field without a terminating zero is cut to
// 511 characters; nothing is read past a field.
MailMessage Decode(std::span<const std::byte, kMailMessageSize> record);

}  // namespace qrvlx::messaging

// How the slot harnesses cut their input into datagrams: a byte 0xFF starts a
// datagram of any size (two bytes little-endian length, then its bytes); any other
// byte starts a whole record (the next 1036 bytes, zero-filled at the end of the
// input). At most 16 datagrams are taken from one input.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "messaging/mail_message.h"

namespace fuzz {

inline constexpr std::size_t kMaxDatagrams = 16;

// Cuts the next datagram off the front of rest, which must not be empty.
inline std::vector<std::uint8_t> NextDatagram(std::span<const std::uint8_t>& rest) {
  constexpr std::uint8_t kRawDatagram = 0xFF;
  std::vector<std::uint8_t> datagram;
  if (rest[0] == kRawDatagram && rest.size() >= 3) {
    const std::size_t length = std::min<std::size_t>(rest[1] | (rest[2] << 8), rest.size() - 3);
    datagram.assign(rest.begin() + 3, rest.begin() + 3 + static_cast<long>(length));
    rest = rest.subspan(3 + length);
  } else {
    constexpr std::size_t kRecord = qrvlx::messaging::kMailMessageSize;
    const std::size_t length = std::min(kRecord, rest.size() - 1);
    datagram.assign(kRecord, 0);
    std::copy_n(rest.begin() + 1, length, datagram.begin());
    rest = rest.subspan(1 + length);
  }
  return datagram;
}

}  // namespace fuzz

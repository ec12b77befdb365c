// Reads event bodies and call information replies, never past the message's end.
#include "voip/received.h"

#include <array>
#include <cstdio>

#include "voip/commands.h"
#include "voip/wire.h"

namespace voip {

namespace {

// Where the H.245 data of events 7680 and 7681 sits in the body.
constexpr std::size_t kH245LengthOffset = 52;
// The data follows the 2-byte little-endian length that sits at offset 52.
constexpr std::size_t kH245DataOffset = 54;

// Ties a call information key to the read-only text parameter it fills and to the name shown in
// its log line.
struct StoredItem {
  std::uint32_t key;
  int parameter;
  const char* name;
};
constexpr std::array<StoredItem, 9> kStoredItems = {{
    {kKeyCallerId, 1024, "CallerId"},
    {kKeyCallerSubId, 1025, "CallerSubId"},
    {kKeyCalledId, 1026, "CalledId"},
    {kKeyCalledSubId, 1027, "CalledSubId"},
    {kKeyRedirectedId, 1028, "RedirectedId"},
    {kKeyRedirectingId, 1029, "RedirectingId"},
    {kKeyUui, 1030, "UUI"},
    {kKeyPhoneList, 1031, "PhoneList"},
    {kKeyDisplay, 1033, "Display"},
}};

}  // namespace

bool ReadEvent(std::span<const std::uint8_t> body, Event& event) {
  // The reader stops at the body's end, so a body shorter than 24 bytes fails on one of the six
  // word reads.
  BodyReader r(body);
  for (std::uint32_t& w : event.words)
    if (!r.U32(w)) return false;
  // The text is cleared for every event, so an earlier H.245 text is never left on a later event
  // of another code.
  event.text.clear();
  // Requiring at least 54 bytes ensures that both length bytes, at offsets 52 and 53, exist.
  if ((event.Code() == kMsgSendNonStdCmd || event.Code() == kMsgSendUserInput) &&
      body.size() >= kH245DataOffset) {
    // For example, length bytes 0x10 0x01 give 272, which is cut to 256. With a 100-byte body it
    // is then cut to 46, the bytes after offset 54.
    std::size_t length = body[kH245LengthOffset] | static_cast<std::size_t>(body[kH245LengthOffset + 1]) << 8;
    if (length > kH245TextMax) length = kH245TextMax;
    if (length > body.size() - kH245DataOffset) length = body.size() - kH245DataOffset;
    event.text.assign(reinterpret_cast<const char*>(body.data() + kH245DataOffset), length);
  }
  return true;
}

// The reply is a 32-bit word and an 8-bit item count, followed by the items. Each item has a
// 4-byte key, a 1-byte state, a 24-bit descriptor, a 16-bit length and its value bytes.
std::vector<std::string> StoreCallInfo(std::span<const std::uint8_t> body, Parameters& params) {
  std::vector<std::string> lines;
  BodyReader r(body);
  std::uint32_t first = 0;
  std::uint8_t count = 0;
  // When the header is too short, the result is this single line and no parameter is touched.
  if (!r.U32(first) || !r.U8(count)) {
    lines.emplace_back("Voip GetCallInfo: the reply is too short.");
    return lines;
  }
  for (unsigned i = 0; i < count; ++i) {
    std::uint32_t key = 0, descriptor = 0;
    std::uint8_t state = 0;
    std::uint16_t length = 0;
    std::span<const std::uint8_t> value;
    // Bytes fails when the stated length exceeds what remains. Items stored before the failure
    // stay stored.
    if (!r.U32(key) || !r.U8(state) || !r.U24(descriptor) || !r.U16(length) || !r.Bytes(length, value)) {
      char line[96];
      std::snprintf(line, sizeof line, "Voip GetCallInfo: item %u of %u runs past the message end.", i + 1,
                    static_cast<unsigned>(count));
      lines.emplace_back(line);
      break;
    }
    // An item whose key is not in the table is still read in full, so the reader stays aligned on
    // the next item.
    for (const StoredItem& item : kStoredItems) {
      if (item.key != key) continue;
      // A text may come with its terminator; what follows it is not part of it.
      std::string_view text(reinterpret_cast<const char*>(value.data()), value.size());
      if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
      params.StoreText(item.parameter, text);
      // The line shows the text as stored, after the 79-character cut, not as received.
      lines.push_back(std::string("Voip ") + item.name + "='" + params.Text(item.parameter) + "'");
    }
  }
  return lines;
}

}  // namespace voip

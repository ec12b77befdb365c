// GUID text form.
#include "platform/com/guid.h"

#include <cstdio>

namespace platform {
namespace {

// Returns the value 0 to 15 of one hex digit in either case, or -1 for any other character, which
// the caller treats as a parse failure.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string GuidToString(REFGUID g) {
  char buf[40];
  // Data1 to Data3 print as big numbers and Data4 byte by byte, so the text reads in the same byte
  // order that GuidFromString puts back; 38 characters plus the zero fit in the 40-byte buffer.
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

std::optional<GUID> GuidFromString(std::string_view text) {
  // Braces are stripped only as a matching pair around exactly 36 characters, so text with a
  // single brace fails the size check below.
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
  if (text.size() != 36) return std::nullopt;
  // Positions of the dashes in 8-4-4-4-12.
  for (std::size_t dash : {8u, 13u, 18u, 23u}) {
    if (text[dash] != '-') return std::nullopt;
  }
  std::uint8_t bytes[16];
  std::size_t b = 0;
  // The groups have 8, 4, 4, 4 and 12 digits, all even, so a digit pair never reaches a dash; 32
  // digits fill exactly the 16 bytes.
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '-') {
      ++i;
      continue;
    }
    int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes[b++] = static_cast<std::uint8_t>(hi * 16 + lo);
    i += 2;
  }
  GUID g;
  // The first four bytes are read most significant first, so "{12345678-..." gives Data1
  // 0x12345678.
  g.Data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) | bytes[3];
  g.Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
  g.Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
  for (int i = 0; i < 8; ++i) g.Data4[static_cast<std::size_t>(i)] = bytes[8 + i];
  return g;
}

HRESULT CLSIDFromString(const char* text, CLSID* clsid) {
  if (text == nullptr || clsid == nullptr) return E_INVALIDARG;
  auto g = GuidFromString(text);
  // A text that does not parse gives CO_E_CLASSSTRING here but E_INVALIDARG from IIDFromString.
  if (!g) return CO_E_CLASSSTRING;
  *clsid = *g;
  return S_OK;
}

HRESULT IIDFromString(const char* text, IID* iid) {
  if (text == nullptr || iid == nullptr) return E_INVALIDARG;
  auto g = GuidFromString(text);
  if (!g) return E_INVALIDARG;
  *iid = *g;
  return S_OK;
}

int StringFromGUID2(REFGUID guid, char* buffer, int size) {
  std::string text = GuidToString(guid);
  // The braced text is always 38 characters, so the buffer needs at least 39 for the zero;
  // anything smaller writes nothing.
  if (buffer == nullptr || size < static_cast<int>(text.size() + 1)) return 0;
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = '\0';
  return static_cast<int>(text.size() + 1);
}

}  // namespace platform

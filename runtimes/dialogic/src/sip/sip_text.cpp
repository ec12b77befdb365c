// Texts between the board and SIP.
#include "runtimes/dialogic/src/sip/sip_text.h"

#include <charconv>

namespace dlgsim::sip {

namespace {

// Letters, digits, '-' and '.' only: enough for a dotted IPv4 address or a host name. A colon,
// bracket, underscore or space makes the host fail the parse, so an IPv6 literal is refused.
bool IsHostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.';
}

// RFC 3261 user: unreserved / escaped / user-unreserved.
bool IsUserChar(char c) {
  // Anything not accepted here is percent-encoded by EscapeUriUser. '%' is missing from the set,
  // so a literal percent sign becomes "%25", and '@', ':' and space are encoded too: "a b@c"
  // becomes "a%20b%40c".
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("-_.!~*'()&=+$,;?/").find(c) != std::string_view::npos;
}

// -1 marks a non-hex character; each caller then treats the escape or pair as invalid.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Bytes 0x80 and up are not control characters here, so UTF-8 text passes through.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

}  // namespace

std::optional<HostPort> ParseTransportAddress(std::string_view address, std::uint16_t default_port) {
  constexpr std::string_view kPrefix = "TA:";
  constexpr std::string_view kH323Port = ":1720";
  // The prefix is case-sensitive: "ta:host" gives nothing.
  if (address.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  address.remove_prefix(kPrefix.size());
  if (address.size() > kH323Port.size() && address.ends_with(kH323Port))
    address.remove_suffix(kH323Port.size());
  HostPort result{std::string(address), default_port};
  // Only the first colon splits: in "a:b:c" the port text "b:c" stops from_chars early and the end
  // check refuses it.
  if (auto colon = address.find(':'); colon != std::string_view::npos) {
    std::string_view port = address.substr(colon + 1);
    unsigned value = 0;
    auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    // Refuses trailing characters, a port of 0 and values above 65535. from_chars also reports
    // overflow for very long digit strings.
    if (error != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535)
      return std::nullopt;
    result.port = static_cast<std::uint16_t>(value);
    result.host = std::string(address.substr(0, colon));
  }
  // 253 characters is the longest host name accepted; the character check follows.
  if (result.host.empty() || result.host.size() > 253) return std::nullopt;
  for (char c : result.host)
    if (!IsHostChar(c)) return std::nullopt;
  return result;
}

std::string EscapeUriUser(std::string_view user) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : user) {
    if (IsUserChar(c)) {
      out += c;
    } else {
      auto byte = static_cast<unsigned char>(c);
      out += '%';
      // Upper-case hex, two digits per byte: each byte of a multi-byte UTF-8 character is encoded
      // on its own.
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}

std::string UnescapeUriUser(std::string_view user, std::size_t max_length) {
  std::string out;
  // max_length counts decoded output characters, so "%41%42" with max_length 1 yields "A".
  for (std::size_t i = 0; i < user.size() && out.size() < max_length; ++i) {
    char c = user[i];
    // An escape needs two more characters. An invalid one such as "%4G" keeps the '%' as a plain
    // character.
    if (c == '%' && i + 2 < user.size()) {
      int high = HexValue(user[i + 1]), low = HexValue(user[i + 2]);
      if (high >= 0 && low >= 0) {
        c = static_cast<char>(high * 16 + low);
        i += 2;
      }
    }
    // Decoded control bytes are dropped as well, so "%0A" disappears.
    if (!IsControl(static_cast<unsigned char>(c))) out += c;
  }
  return out;
}

std::string EscapeDisplay(std::string_view display) {
  std::string out;
  for (char c : display) {
    if (IsControl(static_cast<unsigned char>(c))) continue;
    // No surrounding quotes are added here; the caller supplies them.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string UnquoteDisplay(std::string_view display, std::size_t max_length) {
  // Quotes are stripped only when both ends carry one. A lone leading quote stays in the text.
  if (display.size() >= 2 && display.front() == '"' && display.back() == '"') {
    display.remove_prefix(1);
    display.remove_suffix(1);
  }
  std::string out;
  for (std::size_t i = 0; i < display.size() && out.size() < max_length; ++i) {
    char c = display[i];
    // A backslash takes the next character literally. A trailing lone backslash is kept as it is.
    if (c == '\\' && i + 1 < display.size()) c = display[++i];
    if (!IsControl(static_cast<unsigned char>(c))) out += c;
  }
  return out;
}

std::string EncodeUui(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
  }
  // "Hi" becomes "4869;encoding=hex"; empty text gives just ";encoding=hex".
  return out + ";encoding=hex";
}

std::string DecodeUui(std::string_view value, std::size_t max_length) {
  // data runs up to the first ';'. params keeps the rest, including that ';'.
  std::string_view data = value.substr(0, value.find(';'));
  std::string_view params = value.substr(data.size());
  // A value with no parameters is taken as hex. Any parameter list without "encoding=hex" makes it
  // raw text.
  bool hex = params.empty() || params.find("encoding=hex") != std::string_view::npos;
  // An odd-length hex value falls back to raw text: "abc" stays "abc".
  if (!hex || data.size() % 2 != 0) return Bounded(data, max_length);
  std::string out;
  for (std::size_t i = 0; i + 1 < data.size() && out.size() < max_length; i += 2) {
    int high = HexValue(data[i]), low = HexValue(data[i + 1]);
    // One bad pair discards the partial decode and returns the whole data raw: "41zz" gives
    // "41zz".
    if (high < 0 || low < 0) return Bounded(data, max_length);
    char c = static_cast<char>(high * 16 + low);
    if (!IsControl(static_cast<unsigned char>(c))) out += c;
  }
  return out;
}

// Control characters are dropped before counting, so max_length bounds the characters kept.
std::string Bounded(std::string_view text, std::size_t max_length) {
  std::string out;
  for (char c : text) {
    if (out.size() >= max_length) break;
    if (!IsControl(static_cast<unsigned char>(c))) out += c;
  }
  return out;
}

}  // namespace dlgsim::sip

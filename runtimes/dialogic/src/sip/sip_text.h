// Texts between the board and SIP: transport addresses, URI users, display names and
// User-to-User values, each turned into a form that cannot break a SIP message, and
// received texts bounded and stripped of control characters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dlgsim::sip {

struct HostPort {
  std::string host;
  std::uint16_t port = 0;
};

// "TA:host[:port]:1720" (the ":1720" of the H.323 form is optional): the host (an IPv4
// address or a host name) and the port, default_port when none is given. Nothing for
// an empty or malformed address.
std::optional<HostPort> ParseTransportAddress(std::string_view address, std::uint16_t default_port);

// A URI user part: characters outside RFC 3261's user set are percent-encoded.
std::string EscapeUriUser(std::string_view user);
// A received URI user part with its escapes decoded, at most max_length characters.
std::string UnescapeUriUser(std::string_view user, std::size_t max_length);

// A display name's content for a quoted string: quotes and backslashes escaped,
// control characters dropped.
std::string EscapeDisplay(std::string_view display);
// A received display name, quotes and escapes removed, at most max_length characters.
std::string UnquoteDisplay(std::string_view display, std::size_t max_length);

// A User-to-User header value: the text hex encoded ("...;encoding=hex").
std::string EncodeUui(std::string_view text);
// A received User-to-User value: hex decoded when it says so (or has no encoding),
// else taken as it is; at most max_length characters.
std::string DecodeUui(std::string_view value, std::size_t max_length);

// At most max_length characters of text, control characters dropped.
std::string Bounded(std::string_view text, std::size_t max_length);

}  // namespace dlgsim::sip

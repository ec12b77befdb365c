// The socket library's start count and the host's name and address, as WSAStartup /
// WSACleanup, gethostname and the first address of gethostbyname.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Counts a user of the socket library; returns the count after it. The first start
// readies the library (on Linux nothing more than the count).
int WSAStartup();
// Ends one use; returns the count left (never below 0).
int WSACleanup();
int SocketStartCount();

// The host's name; nullopt and the thread's last error on failure.
[[nodiscard]] std::optional<std::string> HostName();
// The first IPv4 address of name in dotted form ("127.0.0.1"); nullopt and last error
// when the name does not resolve. A dotted address resolves to itself.
[[nodiscard]] std::optional<std::string> FirstHostAddress(std::string_view name);

}  // namespace platform

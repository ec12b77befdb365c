// The socket library's start count and the host's name and first address.
#include "platform/kernel/host_network.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <memory>

#include "platform/kernel/last_error.h"

namespace platform {
namespace {

// The start count shared by every thread of the process; it is atomic so that starts and cleanups
// on different threads never lose a step.
std::atomic<int> socket_starts{0};

}  // namespace

// The prefix increment gives the count after this start, so the first caller gets 1.
int WSAStartup() { return ++socket_starts; }

int WSACleanup() {
  int now = socket_starts.load();
  // Each failed exchange reloads now, so a change made meanwhile by another thread is retried, and
  // the count is lowered only while it is above 0; at 0 nothing is stored.
  while (now > 0 && !socket_starts.compare_exchange_weak(now, now - 1)) {
  }
  // For example, with now at 3 the count becomes 2 and 2 is returned; with now at 0 the result is
  // 0.
  return now > 0 ? now - 1 : 0;
}

int SocketStartCount() { return socket_starts.load(); }

std::optional<std::string> HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  // The buffer is zero-filled and gethostname gets one byte less than it, so the last byte stays
  // NUL whatever the call writes.
  if (::gethostname(name, sizeof name - 1) != 0) {
    SetLastErrorFromErrno(errno);
    return std::nullopt;
  }
  return std::string(name);
}

std::optional<std::string> FirstHostAddress(std::string_view name) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string host(name);
  // Any failure to resolve, an empty name included, is reported as ERROR_INVALID_NAME rather than
  // through errno.
  if (host.empty() || ::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
    SetLastError(ERROR_INVALID_NAME);
    return std::nullopt;
  }
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, ::freeaddrinfo);
  char text[INET_ADDRSTRLEN] = {};
  // The AF_INET hint makes every result an IPv4 address, so this cast holds; only the first result
  // is used.
  const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) == nullptr) {
    SetLastErrorFromErrno(errno);
    return std::nullopt;
  }
  return std::string(text);
}

}  // namespace platform

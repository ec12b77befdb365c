/*
 * Opens a stream connection to a machine-root service through an abstract Unix socket, keeping it
 * only when the peer process runs as this user or as root.
 */
#include "platform/kernel/local_socket.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

#include "platform/kernel/root.h"

namespace platform {

int ConnectLocalService(std::string_view name) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string object = KernelObjectName("sock", name);
  // The name goes after a leading NUL byte, which makes the address abstract; a longer name is
  // cut, e.g. with a 108-byte sun_path at most 106 bytes are copied.
  const std::size_t size = std::min(object.size(), sizeof addr.sun_path - 2);
  std::memcpy(addr.sun_path + 1, object.data(), size);
  // Abstract names end at the given length, so no terminator is counted.
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + size);
  ucred server{};
  socklen_t credLength = sizeof server;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), length) != 0 ||
      getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &server, &credLength) != 0) {
    // Kept across close, which may change errno.
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  if (server.uid != geteuid() && server.uid != 0) {
    close(fd);
    errno = EPERM;
    return -1;
  }
  return fd;
}

}  // namespace platform

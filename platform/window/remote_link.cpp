// Listener names and the socket handle of the wire between window-owning processes.
#include "platform/window/remote_link.h"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/kernel/root.h"

namespace platform::window_internal {

std::string ListenerName(std::uint32_t pid) { return KernelObjectName("wnd", std::to_string(pid)); }

socklen_t ListenerAddress(const std::string& name, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  // Abstract namespace: a NUL first, then the name without a terminator.
  const std::size_t n = std::min(name.size(), sizeof addr->sun_path - 1);
  std::memcpy(addr->sun_path + 1, name.data(), n);
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
}

Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.release();
  }
  return *this;
}

Socket::~Socket() { close(); }

int Socket::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

bool Socket::close() {
  if (fd_ < 0) return true;
  const int fd = release();
  return ::close(fd) == 0;
}

}  // namespace platform::window_internal

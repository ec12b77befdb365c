// The wire between window-owning processes, shared by the listener and sends
// (remote.cpp) and posts (remote_post.cpp). Not for use outside platform/window.
//
// Each process that owns windows listens on an abstract-namespace Unix
// sequenced-packet socket named after its process id (KernelObjectName("wnd", pid)),
// so the name disappears with the process. A connection carries either
//   one send:  one Request of kind kSend, answered by one Answer once the window's
//              thread has handled the message, then closed; or
//   posts:     Requests of kind kPost, never answered, for as long as the poster keeps
//              the connection; one connection per poster and owner keeps the posts of
//              one poster in order.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <cstdint>
#include <string>

#pragma GCC visibility push(hidden)
namespace platform::window_internal {

enum class RequestKind : std::uint32_t { kPost = 1, kSend = 2 };

struct Request {
  std::uint32_t kind;
  std::uint32_t message;
  std::uint64_t hwnd;
  std::uint64_t wparam;
  std::int64_t lparam;
};

struct Answer {
  std::int64_t result;
  std::uint32_t handled;
  std::uint32_t reserved;
};

// The listener's name for a process of the current root.
std::string ListenerName(std::uint32_t pid);
// The socket address of a listener's name; its length.
socklen_t ListenerAddress(const std::string& name, sockaddr_un* addr);

// A socket descriptor, closed when dropped.
class Socket {
 public:
  Socket() = default;
  explicit Socket(int fd) : fd_(fd) {}
  Socket(Socket&& other) noexcept : fd_(other.release()) {}
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket();

  int fd() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release();
  // Closes now; false when the system reported an error.
  bool close();

 private:
  int fd_ = -1;
};

}  // namespace platform::window_internal
#pragma GCC visibility pop

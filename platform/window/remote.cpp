// Posting and sending to windows of other processes.
//
// Each process that owns windows listens on an abstract-namespace Unix
// sequenced-packet socket named after its process id (KernelObjectName("wnd", pid)).
// A caller connects, sends one request and reads one answer:
//   post      queued for the window's thread; the answer says whether the window exists
//   send      queued as a sent message; the answer carries the LRESULT once the
//             window's thread has handled it
//   is-window whether the window exists
// The name disappears with the process, so a dead owner is seen as "cannot connect".
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/kernel/root.h"
#include "platform/window/internal.h"
#include "platform/window/window.h"

namespace platform::window_internal {
namespace {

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

socklen_t Address(std::uint32_t pid, sockaddr_un* addr) {
  std::string object = KernelObjectName("wnd", std::to_string(pid));
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  std::size_t n = std::min(object.size(), sizeof addr->sun_path - 1);
  std::memcpy(addr->sun_path + 1, object.data(), n);
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
}

bool WriteAnswer(int fd, LRESULT result, bool handled) {
  Answer a{result, handled ? 1u : 0u, 0};
  return ::send(fd, &a, sizeof a, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof a);
}

void Serve(int listener) {
  for (;;) {
    int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    // A caller sends its request right after connecting; never let one stall us.
    timeval tv{1, 0};
    (void)::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    Request r{};
    if (::recv(fd, &r, sizeof r, 0) != static_cast<ssize_t>(sizeof r)) {
      ::close(fd);
      continue;
    }
    switch (static_cast<RemoteKind>(r.kind)) {
      case RemoteKind::kPost: {
        // Answer before queueing: once queued, the message (WM_CLOSE, say) may end
        // this process before an answer written afterwards gets out. Posts of one
        // caller stay in order because this thread queues each before accepting
        // the caller's next connection.
        bool exists = IsLocalWindow(r.hwnd);
        WriteAnswer(fd, exists ? 1 : 0, true);
        ::close(fd);
        if (exists) PostLocal(r.hwnd, r.message, r.wparam, r.lparam);
        break;
      }
      case RemoteKind::kIsWindow:
        WriteAnswer(fd, IsLocalWindow(r.hwnd) ? 1 : 0, true);
        ::close(fd);
        break;
      case RemoteKind::kSend:
        // Answered from the window's thread once it has handled the message.
        SendLocalAsync(r.hwnd, r.message, r.wparam, r.lparam, [fd](LRESULT result, bool handled) {
          WriteAnswer(fd, result, handled);
          ::close(fd);
        });
        break;
      default:
        ::close(fd);
        break;
    }
  }
}

}  // namespace

void EnsureServer() {
  static std::once_flag once;
  std::call_once(once, [] {
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sockaddr_un addr;
    socklen_t len = Address(static_cast<std::uint32_t>(::getpid()), &addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd, 64) != 0) {
      ::close(fd);
      return;
    }
    // Lives as long as the process: windows may be reached until the very end.
    std::thread(Serve, fd).detach();
  });
}

namespace {

// Connects to the owner of hwnd and sends the request; -1 when it cannot be reached.
int SendRequest(RemoteKind kind, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  std::uint32_t pid = WindowProcessId(hwnd);
  if (pid == 0) return -1;
  int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un addr;
  socklen_t len = Address(pid, &addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
    ::close(fd);
    return -1;
  }
  Request r{static_cast<std::uint32_t>(kind), message, hwnd, wparam, lparam};
  if (::send(fd, &r, sizeof r, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof r)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Waits for the answer on fd (and closes it). While waiting, keeps serving what
// other threads or processes send to us, so two windows that send to each other do
// not wait for ever. A limit ends the wait without an answer.
std::optional<LRESULT> AwaitAnswer(int fd, bool serve, const RemoteWaitLimit* limit) {
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    int ready = ::poll(&p, 1, serve || limit != nullptr ? 5 : -1);
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0) break;
    if (serve) ServeSentMessages();
    if (limit != nullptr &&
        (std::chrono::steady_clock::now() >= limit->deadline || (limit->give_up && limit->give_up()))) {
      ::close(fd);
      return std::nullopt;
    }
  }
  Answer a{};
  ssize_t n = ::recv(fd, &a, sizeof a, 0);
  ::close(fd);
  if (n != static_cast<ssize_t>(sizeof a)) return std::nullopt;
  return a.result;
}

}  // namespace

std::optional<LRESULT> RemoteCall(RemoteKind kind, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  int fd = SendRequest(kind, hwnd, message, wparam, lparam);
  if (fd < 0) return std::nullopt;
  return AwaitAnswer(fd, kind == RemoteKind::kSend, nullptr);
}

std::optional<LRESULT> RemoteSendLimited(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                                         const RemoteWaitLimit& limit) {
  if (limit.give_up && limit.give_up()) return std::nullopt;
  int fd = SendRequest(RemoteKind::kSend, hwnd, message, wparam, lparam);
  if (fd < 0) return std::nullopt;
  return AwaitAnswer(fd, true, &limit);
}

}  // namespace platform::window_internal

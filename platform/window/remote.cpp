// This process's listener for the windows it owns, and sends to windows of other
// processes (the wire is described in remote_link.h).
//
// The listener thread reads every connection without ever waiting on one: posts are
// queued for the window's thread as they come; a send is queued as a sent message
// and answered from the window's thread once handled. Before a send is queued, the
// posts already waiting on every connection are queued, so a post made before a send
// is in the window's queue before the send is handled, as when both were made in
// one process.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/window/internal.h"
#include "platform/window/queue.h"
#include "platform/window/remote_link.h"
#include "platform/window/window.h"

namespace platform::window_internal {
namespace {

bool WriteAnswer(int fd, LRESULT result, bool handled) {
  Answer a{result, handled ? 1u : 0u, 0};
  return ::send(fd, &a, sizeof a, MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(sizeof a);
}

enum class Took { kPending, kClosed, kSend };

// Queues the posts waiting on a connection without waiting for more; stops at a
// send (kSend, the request in *send), at the end of the connection or at anything
// that is not a request (kClosed), or when nothing more waits (kPending).
Took TakeRequests(int fd, Request* send) {
  for (;;) {
    Request r{};
    const ssize_t n = ::recv(fd, &r, sizeof r, MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK ? Took::kPending : Took::kClosed;
    }
    if (n != static_cast<ssize_t>(sizeof r)) return Took::kClosed;
    switch (static_cast<RequestKind>(r.kind)) {
      case RequestKind::kPost:
        // A window destroyed since the poster looked takes nothing, as on Windows.
        (void)PostLocal(r.hwnd, r.message, r.wparam, r.lparam);
        break;
      case RequestKind::kSend:
        *send = r;
        return Took::kSend;
      default:
        return Took::kClosed;
    }
  }
}

class Listener {
 public:
  explicit Listener(Socket socket) : listener_(std::move(socket)) {}
  void Run();

 private:
  // Keeps a connection that stays open for more, queues one that carries a send.
  void Sort(Socket connection, Took took, const Request& send);
  void Accept();
  void DispatchSends();
  void DrainPosts();

  Socket listener_;
  std::vector<Socket> connections_;
  std::deque<std::pair<Socket, Request>> sends_;
};

void Listener::Run() {
  std::vector<pollfd> fds;
  for (;;) {
    fds.assign(1, pollfd{listener_.fd(), POLLIN, 0});
    for (const Socket& c : connections_) fds.push_back(pollfd{c.fd(), POLLIN, 0});
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    std::vector<Socket> waiting = std::move(connections_);
    connections_.clear();
    for (std::size_t i = 0; i < waiting.size(); ++i) {
      if (fds[i + 1].revents == 0) {
        connections_.push_back(std::move(waiting[i]));
        continue;
      }
      Request send{};
      const Took took = TakeRequests(waiting[i].fd(), &send);
      Sort(std::move(waiting[i]), took, send);
    }
    if (fds[0].revents != 0) Accept();
    DispatchSends();
  }
}

void Listener::Sort(Socket connection, Took took, const Request& send) {
  if (took == Took::kPending) connections_.push_back(std::move(connection));
  if (took == Took::kSend) sends_.emplace_back(std::move(connection), send);
}

void Listener::Accept() {
  for (;;) {
    const int fd = ::accept4(listener_.fd(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    // A caller writes its request right after connecting: most often it is here.
    Socket connection(fd);
    Request send{};
    const Took took = TakeRequests(connection.fd(), &send);
    Sort(std::move(connection), took, send);
  }
}

void Listener::DrainPosts() {
  std::vector<Socket> waiting = std::move(connections_);
  connections_.clear();
  for (Socket& c : waiting) {
    Request send{};
    const Took took = TakeRequests(c.fd(), &send);
    Sort(std::move(c), took, send);
  }
}

void Listener::DispatchSends() {
  while (!sends_.empty()) {
    DrainPosts();
    auto connection = std::make_shared<Socket>(std::move(sends_.front().first));
    const Request r = sends_.front().second;
    sends_.pop_front();
    // Answered from the window's thread once it has handled the message.
    SendLocalAsync(r.hwnd, r.message, r.wparam, r.lparam, [connection](LRESULT result, bool handled) {
      (void)WriteAnswer(connection->fd(), result, handled);
      (void)connection->close();
    });
  }
}

// Connects to the listener of the owner of hwnd; an invalid socket when it cannot be
// reached. A listener whose queue of connections is full (its process is stopped,
// say) is tried again until `limit` ends the wait; meanwhile messages sent to the
// calling thread are served.
Socket Connect(HWND hwnd, const RemoteWaitLimit* limit) {
  const std::uint32_t pid = WindowProcessId(hwnd);
  if (pid == 0) return {};
  Socket socket(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!socket.valid()) return {};
  sockaddr_un addr;
  const socklen_t len = ListenerAddress(ListenerName(pid), &addr);
  for (;;) {
    if (::connect(socket.fd(), reinterpret_cast<sockaddr*>(&addr), len) == 0) return socket;
    if (errno != EAGAIN && errno != EINTR) return {};
    ServeSentMessages();
    if (limit != nullptr &&
        (std::chrono::steady_clock::now() >= limit->deadline || (limit->give_up && limit->give_up()))) {
      return {};
    }
    ::poll(nullptr, 0, 5);
  }
}

// Sends one send request; an invalid socket when the owner cannot be reached.
Socket SendRequest(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, const RemoteWaitLimit* limit) {
  Socket socket = Connect(hwnd, limit);
  if (!socket.valid()) return {};
  const Request r{static_cast<std::uint32_t>(RequestKind::kSend), message, hwnd, wparam, lparam};
  // A new connection has room for one request.
  if (::send(socket.fd(), &r, sizeof r, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof r)) return {};
  return socket;
}

// Waits for the answer. While waiting, keeps serving what other threads or
// processes send to us, so two windows that send to each other do not wait for
// ever. A limit ends the wait without an answer.
std::optional<LRESULT> AwaitAnswer(const Socket& socket, const RemoteWaitLimit* limit) {
  for (;;) {
    pollfd p{socket.fd(), POLLIN, 0};
    const int ready = ::poll(&p, 1, 5);
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0) break;
    ServeSentMessages();
    if (limit != nullptr &&
        (std::chrono::steady_clock::now() >= limit->deadline || (limit->give_up && limit->give_up()))) {
      return std::nullopt;
    }
  }
  Answer a{};
  const ssize_t n = ::recv(socket.fd(), &a, sizeof a, MSG_DONTWAIT);
  if (n != static_cast<ssize_t>(sizeof a)) return std::nullopt;
  return a.result;
}

}  // namespace

void EnsureServer() {
  static std::once_flag once;
  std::call_once(once, [] {
    Socket listener(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!listener.valid()) return;
    sockaddr_un addr;
    const socklen_t len = ListenerAddress(ListenerName(ThisProcessId()), &addr);
    if (::bind(listener.fd(), reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(listener.fd(), 64) != 0) {
      return;
    }
    // Lives as long as the process: windows may be reached until the very end.
    std::thread([listener = std::move(listener)]() mutable { Listener(std::move(listener)).Run(); }).detach();
  });
}

std::optional<LRESULT> RemoteSend(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  const Socket socket = SendRequest(hwnd, message, wparam, lparam, nullptr);
  if (!socket.valid()) return std::nullopt;
  return AwaitAnswer(socket, nullptr);
}

std::optional<LRESULT> RemoteSendLimited(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                                         const RemoteWaitLimit& limit) {
  if (limit.give_up && limit.give_up()) return std::nullopt;
  const Socket socket = SendRequest(hwnd, message, wparam, lparam, &limit);
  if (!socket.valid()) return std::nullopt;
  return AwaitAnswer(socket, &limit);
}

}  // namespace platform::window_internal

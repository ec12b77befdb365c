// The far end's control socket: one thread polls the listening socket and every
// connection, reads commands line by line and answers each. Only peers of this user
// (or root) are served: abstract sockets carry no file permissions.
#include "runtimes/tapi/src/farend_server.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <tapi_farend.h>

#include "platform/kernel/root.h"
#include "runtimes/tapi/src/provider.h"

namespace tapisim {
namespace {

constexpr std::size_t kLongestCommand = 65536;

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

struct Client {
  Descriptor fd;
  std::string pending;
};

class FarEndServer {
 public:
  static FarEndServer& Get() {
    static FarEndServer server;
    return server;
  }
  ~FarEndServer() {
    std::lock_guard hold(mutex_);
    Stop();
  }

  // Serves the socket of the current machine root; a server of another root (the
  // environment named a new one) stops first.
  void Start() {
    std::lock_guard hold(mutex_);
    const std::string name = platform::KernelObjectName("sock", "tapi.farend");
    if (thread_.joinable() && name == name_) return;
    Stop();
    Descriptor listener(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (listener.get() < 0) return;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::size_t size = std::min(name.size(), sizeof addr.sun_path - 2);
    std::memcpy(addr.sun_path + 1, name.data(), size);
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + size);
    // Another process of this machine root may serve the far end already.
    if (bind(listener.get(), reinterpret_cast<sockaddr*>(&addr), length) != 0 || listen(listener.get(), 8) != 0) return;
    wake_ = Descriptor(eventfd(0, EFD_CLOEXEC));
    if (wake_.get() < 0) return;
    listener_ = std::move(listener);
    name_ = name;
    thread_ = std::thread([this] { Run(); });
  }

 private:
  FarEndServer() = default;

  void Stop() {
    if (!thread_.joinable()) return;
    const std::uint64_t one = 1;
    if (write(wake_.get(), &one, sizeof one) != sizeof one) return;  // cannot happen to an eventfd
    thread_.join();
    listener_ = Descriptor();
    wake_ = Descriptor();
    name_.clear();
  }

  void Run() {
    std::vector<Client> clients;
    for (;;) {
      std::vector<pollfd> fds = {{wake_.get(), POLLIN, 0}, {listener_.get(), POLLIN, 0}};
      for (const Client& c : clients) fds.push_back({c.fd.get(), POLLIN, 0});
      if (poll(fds.data(), fds.size(), -1) < 0) continue;
      if (fds[0].revents != 0) return;
      // The clients polled come first; one accepted now waits for the next round.
      for (std::size_t i = 0; i + 2 < fds.size(); ++i) {
        if (fds[i + 2].revents == 0) continue;
        if (!Serve(clients[i])) clients[i].fd = Descriptor();
      }
      if ((fds[1].revents & POLLIN) != 0) Accept(clients);
      std::erase_if(clients, [](const Client& c) { return c.fd.get() < 0; });
    }
  }

  void Accept(std::vector<Client>& clients) {
    Descriptor client(accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (client.get() < 0) return;
    ucred cred{};
    socklen_t size = sizeof cred;
    if (getsockopt(client.get(), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 ||
        (cred.uid != geteuid() && cred.uid != 0))
      return;
    clients.push_back(Client{std::move(client), std::string()});
  }

  // Reads what arrived and answers each whole line; false when the peer is gone.
  static bool Serve(Client& client) {
    char chunk[4096];
    const ssize_t n = read(client.fd.get(), chunk, sizeof chunk);
    if (n <= 0) return false;
    client.pending.append(chunk, static_cast<std::size_t>(n));
    std::size_t newline;
    while ((newline = client.pending.find('\n')) != std::string::npos) {
      std::string line = client.pending.substr(0, newline);
      client.pending.erase(0, newline + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::string reply = ExecuteFarEndCommand(line) + "\n";
      if (write(client.fd.get(), reply.data(), reply.size()) != static_cast<ssize_t>(reply.size())) return false;
    }
    if (client.pending.size() > kLongestCommand) {
      // No command is that long: the rest of this one is dropped, the connection stays.
      client.pending.clear();
      const std::string reply = "ERR command too long\n";
      if (write(client.fd.get(), reply.data(), reply.size()) < 0) return false;
    }
    return true;
  }

  std::mutex mutex_;
  Descriptor listener_;
  Descriptor wake_;
  std::string name_;
  std::thread thread_;
};

}  // namespace

void ServeFarEnd() { FarEndServer::Get().Start(); }

}  // namespace tapisim

TAPISIM_API int qrvlx_tapi_farend_command(const char* command, char* reply, size_t reply_size) {
  const std::string out = command != nullptr ? tapisim::ExecuteFarEndCommand(command) : "ERR no command";
  if (reply != nullptr && reply_size > 0) std::snprintf(reply, reply_size, "%s", out.c_str());
  return out.rfind("OK", 0) == 0 ? 0 : -1;
}

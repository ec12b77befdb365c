// Mailslot round trip between two processes, against a plain datagram socket.
//
// A child process echoes every 1036-byte message back: through mailslots (its own
// slot, the parent's slot, both opened once) and, for the floor, through a pair of
// connected abstract-namespace Unix datagram sockets with blocking calls.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/mailslot.h"

namespace {

using namespace platform;
// Every message is this long; both slots take it as their largest message and the read buffers
// have this size.
constexpr std::size_t kMessage = 1036;

pid_t mailslot_child = 0;
pid_t socket_child = 0;

// Runs in the forked child and never returns: it creates its own slot, then says "ready", so the
// parent may open that slot once it reads the message.
void MailslotEcho() {
  auto own = MailslotServer::Create("bench.child", kMessage, MAILSLOT_WAIT_FOREVER);
  if (!own) _exit(2);
  std::optional<MailslotClient> parent;
  // The parent slot was created before the fork, so this loop normally succeeds at once.
  while (!parent) {
    auto c = MailslotClient::Open("bench.parent");
    if (c) parent = std::move(*c);
  }
  parent->SetWriteTimeout(10000);
  std::vector<std::byte> buffer(kMessage);
  (void)parent->Write(std::string("ready"));
  for (;;) {
    auto n = own->Read(buffer);
    // The one-byte "x" sent after the timed loop is the stop signal; a failed read also ends the
    // child.
    if (!n || *n == 1) _exit(0);
    if (!parent->Write(std::span<const std::byte>(buffer.data(), *n))) _exit(3);
  }
}

// The memset leaves sun_path[0] zero, which makes the address abstract; the length stops after the
// name with no terminator, so "ab" gives offsetof + 3.
socklen_t Abstract(const std::string& name, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  std::memcpy(addr->sun_path + 1, name.data(), name.size());
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

// Binds before connecting, then retries connect every millisecond until the peer has bound its
// name; returns -1 only when bind fails.
int BoundSocket(const std::string& own, const std::string& peer) {
  int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un addr;
  socklen_t len = Abstract(own, &addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) return -1;
  len = Abstract(peer, &addr);
  while (::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) usleep(1000);
  return fd;
}

// Called before the fork, so parent and child build the same names from the parent's pid.
std::string RawName(const char* side) { return "qrvlx.bench.raw." + std::to_string(::getpid()) + "." + side; }

void SocketEcho(const std::string& own, const std::string& peer) {
  int fd = BoundSocket(own, peer);
  if (fd < 0) _exit(2);
  char buffer[kMessage];
  for (;;) {
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    // A zero-length or one-byte datagram, or an error, ends the echo.
    if (n <= 1) _exit(0);
    if (::send(fd, buffer, static_cast<std::size_t>(n), 0) != n) _exit(3);
  }
}

void BM_MailslotRoundTrip(benchmark::State& state) {
  auto own = MailslotServer::Create("bench.parent", kMessage, MAILSLOT_WAIT_FOREVER);
  if (!own) {
    state.SkipWithError("cannot create the parent slot");
    return;
  }
  mailslot_child = fork();
  if (mailslot_child == 0) MailslotEcho();
  std::vector<std::byte> buffer(kMessage);
  // Waits for the child's "ready", after which its slot exists and can be opened.
  if (!own->Read(buffer)) {
    state.SkipWithError("child did not start");
    return;
  }
  auto child = MailslotClient::Open("bench.child");
  if (!child) {
    state.SkipWithError("cannot open the child slot");
    return;
  }
  child->SetWriteTimeout(10000);
  std::vector<std::byte> message(kMessage, std::byte{'q'});
  for (auto _ : state) {
    if (!child->Write(message)) state.SkipWithError("write failed");
    if (!own->Read(buffer)) state.SkipWithError("read failed");
  }
  (void)child->Write(std::string("x"));
  // The child exits on the one-byte message; waiting reaps it before the next benchmark forks.
  waitpid(mailslot_child, nullptr, 0);
}
BENCHMARK(BM_MailslotRoundTrip)->UseRealTime();

void BM_DatagramSocketRoundTrip(benchmark::State& state) {
  std::string here = RawName("parent"), there = RawName("child");
  socket_child = fork();
  if (socket_child == 0) SocketEcho(there, here);
  int fd = BoundSocket(here, there);
  char message[kMessage];
  std::memset(message, 'q', sizeof message);
  char buffer[kMessage];
  for (auto _ : state) {
    if (::send(fd, message, sizeof message, 0) != static_cast<ssize_t>(sizeof message)) state.SkipWithError("send");
    if (::recv(fd, buffer, sizeof buffer, 0) != static_cast<ssize_t>(sizeof buffer)) state.SkipWithError("recv");
  }
  (void)::send(fd, "x", 1, 0);
  waitpid(socket_child, nullptr, 0);
  ::close(fd);
}
BENCHMARK(BM_DatagramSocketRoundTrip)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// Requests between line controls in different processes, measured against what the
// transport costs by itself.
//
// Round trip: QRvlxRequest from a line to a line of another process that answers at
// once, against (a) a bare 1036-byte datagram ping-pong between two processes and
// (b) the least the protocol has to do on bare sockets: a reply socket bound per
// request, the destination opened per message, and the same log lines written, the
// sockets being files in a folder of mode 0700 as the mailslots are.
//
// Broadcast: one QRvlxBroadcast reaching 240 held lines (controls in four
// processes, Log 1) until the last of them has fired its event, against 240
// QRvlxAsyncRequest to the same lines.
//
// Runs under a temporary machine root of its own. Usage: bench_requests [rounds]
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/log.h"
#include <qrvlx/qrvlx.h>
#include "platform/kernel/root.h"
#include "platform/ui/prompter.h"

namespace {

using Clock = std::chrono::steady_clock;
using qrvlx::app::Form;
using qrvlx::app::Value;
constexpr std::size_t kRecord = 1036;
constexpr int kLinesPerProcess = 60;
constexpr int kProcesses = 4;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// ---- children ----

void HoldLines(Form& form, int first, int count) {
  for (int line = first; line < first + count; ++line) {
    qrvlx::app::Line* l = form.AddLine(std::string("L").append(std::to_string(line)));
    if (l == nullptr || !l->Set("ErrorPopup", false) || !l->SetPhoneLine(static_cast<std::int16_t>(line))) _exit(2);
  }
}

void Signal(int fd) {
  const char byte = '!';
  if (::write(fd, &byte, 1) != 1) _exit(3);
}

// Line 2 answering every request at once.
[[noreturn]] void Answerer(int ready) {
  Form form(true);
  HoldLines(form, 2, 1);
  form.OnEvent([](qrvlx::app::Line&, const std::string& event, std::vector<Value>& a) {
    if (event == "QRvlxRequest") a[3] = std::string("ok");
  });
  Signal(ready);
  _exit(form.Run());
}

// Lines first..first+59, held once a byte comes on `go`; one byte to `done` after
// every 60 requests received.
[[noreturn]] void Receivers(int go, int ready, int done, int first) {
  char byte;
  if (::read(go, &byte, 1) != 1) _exit(0);
  Form form(true);
  HoldLines(form, first, kLinesPerProcess);
  int received = 0;
  form.OnEvent([&](qrvlx::app::Line&, const std::string& event, std::vector<Value>&) {
    if (event != "QRvlxRequest" && event != "QRvlxAsyncRequest") return;
    if (++received % kLinesPerProcess == 0) Signal(done);
  });
  Signal(ready);
  _exit(form.Run());
}

// A name starting with '/' is a socket file (as the mailslots are, in a folder of
// mode 0700); any other name is abstract.
socklen_t Address(const std::string& name, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  const bool file = name.starts_with('/');
  std::memcpy(addr->sun_path + (file ? 0 : 1), name.data(), name.size());
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

int Bound(const std::string& name) {
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr;
  socklen_t len = Address(name, &addr);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) _exit(4);
  return fd;
}

// Opens the destination, sends one record, closes it.
bool SendTo(const std::string& name, const char* record) {
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr;
  socklen_t len = Address(name, &addr);
  bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0 &&
            ::send(fd, record, kRecord, 0) == static_cast<ssize_t>(kRecord);
  if (fd >= 0) ::close(fd);
  return ok;
}

const std::string kPing = "qrvlx.bench.ping." + std::to_string(::getpid());
const std::string kPong = "qrvlx.bench.pong." + std::to_string(::getpid());
// (b)'s socket files, in a folder of mode 0700 like the mailslots'.
std::string SlotFile(const std::string& name) { return std::string(::getenv("QRVLX_ROOT")) + "/bench/" + name; }
const std::string kServerName = "server." + std::to_string(::getpid());

// (a): echoes records on a connected pair.
[[noreturn]] void PingPongEcho(int ready) {
  int fd = Bound(kPong);
  sockaddr_un addr;
  socklen_t len = Address(kPing, &addr);
  Signal(ready);
  while (::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
  }
  char buffer[kRecord];
  for (;;) {
    if (::recv(fd, buffer, sizeof buffer, 0) != static_cast<ssize_t>(kRecord)) _exit(0);
    if (::send(fd, buffer, kRecord, 0) != static_cast<ssize_t>(kRecord)) _exit(0);
  }
}

// (b): takes a request (the reply address in its text), writes the receiver's log
// lines and answers through a destination opened for the reply. A held line makes
// this process's log the same as a control's.
[[noreturn]] void MinimalServer(int ready) {
  Form form(true);
  HoldLines(form, 3, 1);
  int fd = Bound(SlotFile(kServerName));
  Signal(ready);
  char buffer[kRecord];
  for (;;) {
    if (::recv(fd, buffer, sizeof buffer, 0) != static_cast<ssize_t>(kRecord)) _exit(0);
    const std::string reply(buffer + 12);
    LogPrintf("Quorvl:Opened MailSlot(%s)\n", reply.c_str());
    LogPrintf("Quorvl:Writing '%s'\n", "ok");
    if (!SendTo(reply, buffer)) _exit(5);
  }
}

pid_t Start(void (*body)(int), int ready) {
  pid_t pid = ::fork();
  if (pid == 0) body(ready);
  return pid;
}

void Await(int fd, int count) {
  char byte;
  for (int i = 0; i < count; ++i) {
    if (::read(fd, &byte, 1) != 1) {
      std::fprintf(stderr, "a child went away\n");
      std::exit(1);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 2000;
  char root[] = "/tmp/qrvlx-bench-XXXXXX";
  if (::mkdtemp(root) == nullptr) return 1;
  ::setenv("QRVLX_ROOT", root, 1);
  if (::mkdir(SlotFile("").c_str(), S_IRWXU) != 0) return 1;
  std::ofstream(platform::WindowsDirectory() / "dialogic.ini") << "[Voice1]\nchannels=240\nanalog=1\n";
  platform::ui::ScopedPrompter quiet(std::make_shared<platform::ui::ScriptedPrompter>());
  int ready[2];
  if (::pipe(ready) != 0) return 1;
  // Every child is forked before this process starts a thread (a control's window
  // and descriptor watches run threads, which a forked child would not have).
  int go[2], done[2];
  if (::pipe(go) != 0 || ::pipe(done) != 0) return 1;
  std::vector<pid_t> receivers;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = ::fork();
    if (pid == 0) Receivers(go[0], ready[1], done[1], 1 + p * kLinesPerProcess);
    receivers.push_back(pid);
  }
  std::vector<pid_t> children;
  children.push_back(Start(Answerer, ready[1]));
  children.push_back(Start(PingPongEcho, ready[1]));
  children.push_back(Start(MinimalServer, ready[1]));
  Await(ready[0], 3);

  Form form(true);
  qrvlx::app::Line* line = form.AddLine("L1");
  if (line == nullptr || !line->Set("ErrorPopup", false) || !line->SetPhoneLine(1)) return 1;

  auto start = Clock::now();
  // The three round trips take turns in blocks, so that a change in the machine's
  // load weighs on all of them alike.
  auto requestTrip = [&] {
    auto r = line->Call("QRvlxRequest", {std::int16_t{2}, std::string("ping"), std::string("t")});
    return r && std::get<std::string>(*r) == "ok";
  };

  // (a) the bare ping-pong.
  int ping = Bound(kPing);
  sockaddr_un addr;
  socklen_t len = Address(kPong, &addr);
  if (::connect(ping, reinterpret_cast<sockaddr*>(&addr), len) != 0) return 1;
  char record[kRecord] = {};
  auto bareTrip = [&] {
    return ::send(ping, record, kRecord, 0) == static_cast<ssize_t>(kRecord) &&
           ::recv(ping, record, kRecord, 0) == static_cast<ssize_t>(kRecord);
  };

  // (b) the protocol's least on bare sockets.
  const std::string replyName = SlotFile("reply." + std::to_string(::getpid()));
  const std::string serverName = SlotFile(kServerName);
  auto minimalTrip = [&] {
    LogPuts("@M Method:QRvlxRequest()\n");
    int reply = Bound(replyName);
    LogPrintf("Quorvl:CreateMailslot(%s) returns Handle = 0x%x\n", replyName.c_str(), 1u);
    std::memset(record, 0, sizeof record);
    std::memcpy(record + 12, replyName.c_str(), replyName.size());
    const bool ok = SendTo(serverName, record) && ::recv(reply, record, kRecord, 0) == static_cast<ssize_t>(kRecord);
    ::unlink(replyName.c_str());
    ::close(reply);
    LogPrintf("Quorvl:Reply = %s\n", "ok");
    return ok;
  };

  constexpr int kBlocks = 10;
  struct Trip {
    const char* name;
    std::function<bool()> once;
    double total = 0, best = 1e9;
  };
  Trip trips[] = {{"QRvlxRequest", requestTrip}, {"(a) bare ping-pong", bareTrip}, {"(b) protocol's minimum", minimalTrip}};
  const int perBlock = std::max(1, rounds / kBlocks);
  for (int block = 0; block < kBlocks; ++block) {
    for (Trip& trip : trips) {
      start = Clock::now();
      for (int i = 0; i < perBlock; ++i) {
        if (!trip.once()) return 1;
      }
      const double each = Seconds(Clock::now() - start) / perBlock;
      trip.total += each / kBlocks;
      trip.best = std::min(trip.best, each);
    }
  }
  const Trip& request = trips[0];
  std::printf("round trip, %d requests in %d blocks taking turns (mean, best block):\n", perBlock * kBlocks, kBlocks);
  std::printf("  %-22s %8.1f us %8.1f us\n", request.name, request.total * 1e6, request.best * 1e6);
  for (const Trip& trip : {trips[1], trips[2]}) {
    std::printf("  %-22s %8.1f us %8.1f us   ratio %.2f, best blocks %.2f\n", trip.name, trip.total * 1e6,
                trip.best * 1e6, request.total / trip.total, request.best / trip.best);
  }
  std::fflush(stdout);
  for (pid_t pid : children) ::kill(pid, SIGKILL);
  for (pid_t pid : children) ::waitpid(pid, nullptr, 0);
  children.clear();

  // Broadcast to 240 held lines against 240 asynchronous requests, sent by a control
  // that gives its line back so that the receivers can hold all 240.
  if (!line->SetPhoneLine(0)) return 1;
  children = receivers;
  for (int p = 0; p < kProcesses; ++p) Signal(go[1]);
  Await(ready[0], kProcesses);
  const int broadcastRounds = 20;
  // Until the last event, and until the sender's calls returned.
  double broadcast = 0, requests = 0, broadcastSent = 0, requestsSent = 0;
  for (int r = 0; r < broadcastRounds; ++r) {
    start = Clock::now();
    if (!line->Call("QRvlxBroadcast", {std::string("news"), std::string("t")})) return 1;
    broadcastSent += Seconds(Clock::now() - start);
    Await(done[0], kProcesses);
    broadcast += Seconds(Clock::now() - start);
    start = Clock::now();
    for (int target = 1; target <= kLinesPerProcess * kProcesses; ++target) {
      if (!line->Call("QRvlxAsyncRequest", {static_cast<std::int16_t>(target), std::string("news"), std::string("t")}))
        return 1;
    }
    requestsSent += Seconds(Clock::now() - start);
    Await(done[0], kProcesses);
    requests += Seconds(Clock::now() - start);
  }
  std::printf("240 held lines in %d processes, %d rounds (until the last event; the sender's calls alone):\n",
              kProcesses, broadcastRounds);
  std::printf("  QRvlxBroadcast          %8.2f ms %8.2f ms\n", broadcast / broadcastRounds * 1e3,
              broadcastSent / broadcastRounds * 1e3);
  std::printf("  240 QRvlxAsyncRequest   %8.2f ms %8.2f ms   broadcast/requests %.2f (goal <= 0.7), sending alone %.2f\n",
              requests / broadcastRounds * 1e3, requestsSent / broadcastRounds * 1e3, broadcast / requests,
              broadcastSent / requestsSent);
  for (pid_t pid : children) ::kill(pid, SIGKILL);
  for (pid_t pid : children) ::waitpid(pid, nullptr, 0);
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return 0;
}

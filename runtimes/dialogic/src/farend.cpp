// The far end of every simulated line: the text commands that drive callers, the
// capture of what the program plays, and the control socket that serves the commands
// to other processes.
#include <qrvlx/farend.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "runtimes/dialogic/src/api.h"
#include "runtimes/dialogic/src/wavefile.h"

namespace dlgsim {
namespace {

// Uses QRVLX_ROOT when it is set and non-empty, else $HOME/.qrvlx, else /tmp/.qrvlx. A failure to
// create the directory is ignored, and the uncanonicalised path is returned when canonicalising
// fails.
std::filesystem::path RootDir() {
  std::filesystem::path root;
  if (const char* env = std::getenv("QRVLX_ROOT"); env != nullptr && *env != '\0') {
    root = env;
  } else {
    const char* home = std::getenv("HOME");
    root = std::filesystem::path(home != nullptr ? home : "/tmp") / ".qrvlx";
  }
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  auto canonical = std::filesystem::weakly_canonical(root, ec);
  return ec ? root : canonical;
}

// This is 64-bit FNV-1a with its standard offset basis and prime.
std::uint64_t Fnv1a64(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

std::string Hex16(std::uint64_t v) {
  char buf[17];
  // Gives 16 lowercase hex digits, zero-padded.
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

// The name the machine's kernel objects use for kind "sock", name "dialogic.farend".
std::string SocketName() {
  // Characters other than ASCII letters and digits become '_', so "dialogic.farend" reads
  // "dialogic_farend". The first 12 hex digits of the root's hash give processes with different
  // roots different sockets.
  const std::string name = "dialogic.farend";
  std::string readable;
  for (char c : name) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    readable += plain ? c : '_';
  }
  return "qrvlx." + Hex16(Fnv1a64(RootDir().string())).substr(0, 12) + ".sock." + readable + "." +
         Hex16(Fnv1a64(name));
}

// Partial lines are kept across reads. Each complete line, with a trailing CR removed, runs as one
// command, and its reply goes back with a newline. The session ends on EOF, on a read or write
// error, or once more than 65536 bytes are buffered. That check comes before lines are taken out,
// so it also ends a session whose large read held complete lines.
void ServeClient(int fd) {
  std::string buffer;
  char chunk[4096];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    buffer.append(chunk, static_cast<std::size_t>(n));
    if (buffer.size() > 65536) break;  // no command is that long
    std::size_t nl;
    while ((nl = buffer.find('\n')) != std::string::npos) {
      std::string line = buffer.substr(0, nl);
      buffer.erase(0, nl + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // The reply is cut to 1023 characters by qrvlx_farend_command.
      char reply[1024];
      qrvlx_farend_command(line.c_str(), reply, sizeof reply);
      std::string out = std::string(reply) + "\n";
      if (write(fd, out.data(), out.size()) < 0) return;
    }
  }
}

}  // namespace

// Received bits change: tell the program's T1/E1 devices.
void SetRxBits(Line* l, unsigned bits) {
  // Bits are compared from A (mask 8, i = 0) to D (mask 1, i = 3). Each changed bit adds 0x11 << i
  // when it turned on and 0x110 << i when it turned off. For example, going from 0000 to 1100
  // gives 0x11 | 0x22 = 0x33. No event is sent when nothing changed.
  unsigned old = l->rx_bits;
  l->rx_bits = bits & 0xF;
  unsigned short data = 0;
  for (int i = 0; i < 4; ++i) {
    unsigned mask = 8u >> i;
    if ((old & mask) == (l->rx_bits & mask)) continue;
    data |= static_cast<unsigned short>((l->rx_bits & mask) ? (0x11 << i) : (0x110 << i));
  }
  if (data != 0) SendSig(l, data);
}

std::string CaptureDir(Line* line) {
  // Worked out once per line and machine root: captures are made while the runtime's
  // lock is held, and finding the root takes several system calls.
  const char* env = std::getenv("QRVLX_ROOT");
  std::string root_key = env != nullptr ? env : "";
  // The path is worked out again when nothing is cached or QRVLX_ROOT differs from the value seen
  // when it was cached.
  if (line->capture_dir.empty() || line->capture_root != root_key) {
    std::error_code ec;
    auto dir = RootDir() / "farend" / ("line" + std::to_string(line->number));
    std::filesystem::create_directories(dir, ec);
    // On failure nothing is cached, so the next capture tries again.
    if (ec) return std::string();
    line->capture_dir = dir.string();
    line->capture_root = root_key;
  }
  return line->capture_dir;
}

std::string CaptureAudio(Line* line, const char* kind, const std::vector<std::int16_t>& samples) {
  if (!Runtime::Get().capture) return std::string();
  std::string dir = CaptureDir(line);
  if (dir.empty()) return std::string();
  char name[40];
  // The counter is bumped before the name is formed, so the first file of a line is
  // 0001-<kind>.wav.
  std::snprintf(name, sizeof name, "%04d-%s.wav", ++line->captures, kind);
  std::ofstream out(dir + "/" + name, std::ios::binary | std::ios::trunc);
  const auto bytes = static_cast<std::uint32_t>(samples.size() * sizeof(std::int16_t));
  const auto header = WaveHeader(1, kAudioRate, 16, bytes);
  out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
  // WAVE data is little-endian, as the samples are in memory here.
  out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(bytes));
  // The stream state after both writes decides between the file name and an empty string.
  return out ? std::string(name) : std::string();
}

void CaptureLog(Line* line, const std::string& text) {
  if (!Runtime::Get().capture) return;
  std::string dir = CaptureDir(line);
  if (dir.empty()) return;
  // The log is opened and closed for each entry, and each line starts with the simulated time in
  // milliseconds.
  if (FILE* f = std::fopen((dir + "/capture.log").c_str(), "a")) {
    std::fprintf(f, "%lld %s\n", static_cast<long long>(Runtime::Get().Now() / 1000), text.c_str());
    std::fclose(f);
  }
}

void StartControlSocket() {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  // The zeroed address leaves sun_path[0] as 0, which makes this an abstract socket; the name
  // follows that byte, and the length counts no terminator.
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string name = SocketName();
  std::memcpy(addr.sun_path + 1, name.data(), std::min(name.size(), sizeof addr.sun_path - 2));
  auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  // Another process of this machine root may already serve the far end.
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(fd, 8) != 0) {
    // When the bind fails, another process keeps the socket and this process serves no control
    // socket.
    close(fd);
    return;
  }
  // The accept loop runs in a detached thread for the life of the process; a failed accept is
  // simply retried.
  std::thread([fd] {
    for (;;) {
      int client = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      ucred cred{};
      socklen_t cl = sizeof cred;
      // Abstract sockets have no file permissions: serve only this user (and root).
      if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &cred, &cl) != 0 ||
          (cred.uid != geteuid() && cred.uid != 0)) {
        close(client);
        continue;
      }
      // Each client gets its own detached thread; every command still goes through
      // qrvlx_farend_command, which runs it inside a Call.
      std::thread([client] {
        ServeClient(client);
        close(client);
      }).detach();
    }
  }).detach();
}

}  // namespace dlgsim

using namespace dlgsim;

DLGSIM_API int qrvlx_farend_command(const char* command, char* reply, size_t reply_size) {
  std::string out;
  {
    Call c;
    // The Call's scope ends before the reply is copied out.
    out = command != nullptr ? ExecuteFarEndCommand(c.rt, command) : "ERR no command";
  }
  if (reply != nullptr && reply_size > 0) std::snprintf(reply, reply_size, "%s", out.c_str());
  // Returns 0 only when the reply begins with "OK"; the reply buffer gets as much as reply_size
  // allows.
  return out.rfind("OK", 0) == 0 ? 0 : -1;
}

DLGSIM_API long long qrvlx_farend_now_ms(void) {
  Call c;
  // The simulated clock counts microseconds; this returns milliseconds.
  return c.rt.Now() / 1000;
}

DLGSIM_API double qrvlx_farend_time_scale(void) {
  Call c;
  return c.rt.Scale();
}

DLGSIM_API int qrvlx_farend_set_time_scale(double factor) {
  Call c;
  return c.rt.SetScale(factor) ? 0 : -1;
}

// Gives real nanoseconds since the current event was due, or -1 unless have_current_event is set.
DLGSIM_API long long qrvlx_farend_event_latency_ns(void) {
  if (!have_current_event) return -1;
  return std::chrono::duration_cast<std::chrono::nanoseconds>(RealClock::now() - current_event.due).count();
}

DLGSIM_API long long qrvlx_farend_event_time_ms(void) {
  // Gives the current event's simulated time in milliseconds, or -1.
  return have_current_event ? current_event.at / 1000 : -1;
}

DLGSIM_API long long qrvlx_farend_event_queue_ns(void) {
  if (!have_current_event) return -1;
  // Gives real nanoseconds since the current event was posted, or -1.
  return std::chrono::duration_cast<std::chrono::nanoseconds>(RealClock::now() - current_event.posted).count();
}

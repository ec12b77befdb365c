// baresip as a test's far end.
#include "tests/runtimes/dialogic/sip/baresip_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <thread>

namespace sip_test {

namespace {
// The real-time bound for baresip's start-up and for each control-socket read.
constexpr auto kPatience = std::chrono::seconds(20);

// Connects fd to the given port on the loopback address; true only when connect succeeds.
bool Connect(int fd, std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}
}  // namespace

// Example: pid 1405 gives (1405 % 1400) * 20 = 100, so the ports are 31100 + index. Indices 0 to
// 19 stay inside the process's own block of 20. The largest base is 31000 + 1399*20 = 58980.
std::uint16_t PortBlock(int index) {
  return static_cast<std::uint16_t>(31000 + (getpid() % 1400) * 20 + index);
}

// Writes config, accounts and an empty contacts file into the folder, forks baresip on that
// folder, then polls until its control port accepts a connection. control_ is -1 if that never
// happens.
BaresipPeer::BaresipPeer(const BaresipOptions& options) : options_(options) {
  std::filesystem::create_directories(options_.folder / "recordings");
  // With no wav given, a 440 Hz ausine source is used; otherwise the file is played through
  // aufile.
  std::string source = options_.source_wav.empty() ? "ausine,440" : "aufile," + options_.source_wav.string();
  std::ofstream(options_.folder / "config")
      << "poll_method epoll\n"
      << "sip_listen 127.0.0.1:" << options_.sip_port << "\n"
      << "net_interface 127.0.0.1\n"
      << "audio_source " << source << "\n"
      << "audio_player aufile,/dev/null\n"
      << "audio_alert aufile,/dev/null\n"
      // ausine makes 48 kHz stereo only; the test's files are 8 kHz mono.
      << (options_.source_wav.empty() ? "ausrc_srate 48000\nausrc_channels 2\n" : "ausrc_srate 8000\nausrc_channels 1\n")
      << "auplay_srate 8000\nauplay_channels 1\n"
      << "rtp_ports 40000-49998\n"
      << "module_path /usr/lib/baresip/modules\n"
      << "module g711.so\nmodule aufile.so\nmodule ausine.so\nmodule sndfile.so\n"
      << "module_tmp account.so\n"
      << "module_app menu.so\nmodule_app ctrl_tcp.so\n"
      << "ctrl_tcp_listen 127.0.0.1:" << options_.control_port << "\n"
      << "snd_path " << (options_.folder / "recordings").string() << "\n";
  std::ofstream(options_.folder / "accounts")
      << "<sip:peer@127.0.0.1:" << options_.sip_port << ">;regint=0;audio_codecs=" << options_.codecs << "\n";
  std::ofstream(options_.folder / "contacts");
  auto log = options_.folder / "baresip.log";
  pid_ = fork();
  // In the child, stdin comes from /dev/null and stdout and stderr go to baresip.log. execlp
  // searches PATH, and an exit status of 127 marks a failed exec.
  if (pid_ == 0) {
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out, 1);
    dup2(out, 2);
    execlp("baresip", "baresip", "-f", options_.folder.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // The control socket opens once baresip has read its configuration.
  auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    // A fresh socket is made for each attempt, since a socket whose connect failed is closed and
    // not reused.
    control_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (Connect(control_, options_.control_port)) return;
    close(control_);
    control_ = -1;
    int status = 0;
    // If the child has already exited, waiting stops early; pid_ becomes -1 so the destructor does
    // not kill or wait on a reaped pid.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // polling a start-up, not a timing
  }
  ADD_FAILURE() << "baresip did not open its control socket; see " << log;
}

// SIGKILL stops baresip without a clean shutdown, and the blocking waitpid reaps it so no zombie
// remains.
BaresipPeer::~BaresipPeer() {
  if (control_ >= 0) close(control_);
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

// Returns a complete netstring from buffer_ before touching the socket. Otherwise it polls for the
// remaining time and appends up to 4096 bytes per read. It returns false on timeout, end of stream
// or a read error. Example: "5:hello," has its colon at 1, needs 1+1+5+1 = 8 bytes, yields "hello"
// and erases those 8 bytes.
bool BaresipPeer::ReadMessage(std::string& message, std::chrono::milliseconds patience) {
  auto deadline = std::chrono::steady_clock::now() + patience;
  while (true) {
    // A netstring: "<length>:<data>,".
    auto colon = buffer_.find(':');
    if (colon != std::string::npos) {
      std::size_t length = std::stoul(buffer_.substr(0, colon));
      if (buffer_.size() >= colon + 1 + length + 1) {
        message = buffer_.substr(colon + 1, length);
        buffer_.erase(0, colon + 1 + length + 1);
        return true;
      }
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Recomputing the time left on each pass keeps the total wait within patience, however many
    // partial reads arrive.
    if (left.count() <= 0 || control_ < 0) return false;
    pollfd watch{control_, POLLIN, 0};
    if (poll(&watch, 1, static_cast<int>(left.count())) <= 0) return false;
    char chunk[4096];
    ssize_t got = read(control_, chunk, sizeof chunk);
    if (got <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(got));
  }
}

std::string BaresipPeer::Command(const std::string& command, const std::string& params) {
  // command and params are inserted without escaping, so they must not contain quotes or
  // backslashes. The token is constant.
  std::string json = R"({"command":")" + command + R"(","params":")" + params + R"(","token":"t"})";
  // The frame is the JSON's byte count, a colon, the JSON and a comma; a 40-byte JSON is sent as
  // "40:" followed by it and ",".
  std::string framed = std::to_string(json.size()) + ":" + json + ",";
  if (control_ < 0 || write(control_, framed.data(), framed.size()) != static_cast<ssize_t>(framed.size())) {
    ADD_FAILURE() << "no control connection";
    return {};
  }
  std::string message;
  // Messages without "response":true are events and are queued in events_ for WaitEvent. Each read
  // gets a fresh kPatience, so a steady flow of events can extend the wait.
  while (ReadMessage(message, kPatience)) {
    if (message.find("\"response\":true") != std::string::npos) return message;
    events_.push_back(message);
  }
  ADD_FAILURE() << "no response to " << command;
  return {};
}

// A queued match is returned, and it and every event queued before it are dropped. With no queued
// match the queue is cleared. New messages are then read, and those that do not match are
// discarded. An empty string means a read timed out first.
std::string BaresipPeer::WaitEvent(const std::string& type) {
  std::string wanted = "\"type\":\"" + type + "\"";
  for (auto at = events_.begin(); at != events_.end(); ++at) {
    if (at->find(wanted) != std::string::npos) {
      std::string found = *at;
      events_.erase(events_.begin(), at + 1);
      return found;
    }
  }
  events_.clear();
  std::string message;
  while (ReadMessage(message, kPatience)) {
    if (message.find(wanted) != std::string::npos) return message;
  }
  return {};
}

std::string BaresipPeer::Log() const {
  std::ifstream in(options_.folder / "baresip.log", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Picks the most recently written entry in recordings whose name contains "-" followed by which.
// It returns an empty path when none matches. The directory is made by the constructor.
std::filesystem::path BaresipPeer::Recording(const std::string& which) const {
  std::filesystem::path newest;
  std::filesystem::file_time_type newest_time{};
  for (const auto& entry : std::filesystem::directory_iterator(options_.folder / "recordings")) {
    std::string name = entry.path().filename().string();
    // The name gains its ".wav" once the file is closed.
    if (name.find("-" + which) == std::string::npos) continue;
    if (newest.empty() || entry.last_write_time() > newest_time) {
      newest = entry.path();
      newest_time = entry.last_write_time();
    }
  }
  return newest;
}

}  // namespace sip_test

// A program in a private tmux server.
#include "tests/tools/dialette/tmux_session.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/window/window.h"

namespace dialette_test {
namespace {

// Wraps s in single quotes for the shell, and each embedded quote becomes '\'' (close, escaped
// quote, reopen), so it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Returns everything the command wrote to stdout, with stderr sent to /dev/null. If popen fails
// the result is empty, and the exit status is never looked at.
std::string Run(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
    std::array<char, 4096> buffer;
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    ::pclose(pipe);
  }
  return out;
}

// Numbers the sessions of this process from 1. Together with the pid in the socket name, this
// keeps each session's server name distinct.
int NextSessionNumber() {
  static std::atomic<int> next{0};
  return ++next;
}

}  // namespace

bool TmuxSession::Available() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

// A server of its own per session: `kill-server` returns before the old server has
// gone, and a new session on the same socket could reach the dying one.
TmuxSession::TmuxSession(const std::string& command, int columns, int rows)
    : socket_("qrvlx-test-" + std::to_string(::getpid()) + "-" + std::to_string(NextSessionNumber())) {
  // Run drops the exit status, so "&& echo started" stands in for it: the word is printed only
  // when new-session exits with 0.
  const std::string started = Tmux("-f /dev/null new-session -d -s test -x " + std::to_string(columns) + " -y " +
                                   std::to_string(rows) + " " + Quote(command) + " && echo started");
  ok_ = started.find("started") != std::string::npos;
}

TmuxSession::~TmuxSession() { Tmux("kill-server"); }

std::string TmuxSession::Tmux(const std::string& arguments) const { return Run("tmux -L " + socket_ + " " + arguments); }

// Each character is quoted as its own argument. A run such as "Enter" therefore goes as five
// letters, not as one key name.
void TmuxSession::SendKeys(const std::string& keys) {
  std::string arguments;
  for (char c : keys) {
    arguments += ' ';
    arguments += Quote(std::string(1, c));
  }
  Tmux("send-keys -t test" + arguments);
}

void TmuxSession::Resize(int columns, int rows) {
  Tmux("resize-window -t test -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

std::string TmuxSession::Screen() const { return Tmux("capture-pane -p -t test"); }

std::string TmuxSession::WaitForScreen(const std::function<bool(const std::string&)>& wanted,
                                       std::chrono::milliseconds limit) const {
  // Reads once before pumping, so the result holds a capture even if the condition is never
  // checked.
  std::string screen = Screen();
  // The window's procedure does nothing; the window exists only to own the timer below.
  const platform::HWND ticker = platform::CreateWindow(
      "TmuxTestTicker", "", [](platform::HWND, platform::UINT, platform::WPARAM, platform::LPARAM) -> platform::LRESULT {
        return 0;
      });
  // The 50 ms timer keeps messages arriving while the pump runs, so the pane is read and tested
  // again about every 50 ms.
  platform::SetTimer(ticker, 1, 50);
  platform::PumpMessagesUntil(
      [&] {
        screen = Screen();
        return wanted(screen);
      },
      limit);
  // The ticker goes whether the condition was met or the limit ran out.
  platform::DestroyWindow(ticker);
  return screen;
}

}  // namespace dialette_test

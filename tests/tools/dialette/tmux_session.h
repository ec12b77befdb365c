// A program in a private tmux server, for tests that type at a terminal program
// and read its screen.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace dialette_test {

class TmuxSession {
 public:
  // True when tmux is installed.
  static bool Available();
  // Starts `command` (run by the shell) in a detached session of the given size on
  // a server of its own.
  TmuxSession(const std::string& command, int columns, int rows);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool ok() const { return ok_; }
  // tmux send-keys with the keys as separate arguments.
  void SendKeys(const std::string& keys);
  void Resize(int columns, int rows);
  // The pane's text now.
  std::string Screen() const;
  // Runs the calling thread's messages, reading the pane now and then, until it
  // satisfies `wanted` or the time runs out; the last screen read.
  std::string WaitForScreen(const std::function<bool(const std::string&)>& wanted,
                            std::chrono::milliseconds limit = std::chrono::seconds(30)) const;

 private:
  std::string Tmux(const std::string& arguments) const;
  std::string socket_;
  bool ok_ = false;
};

}  // namespace dialette_test

// Runs a parsed script against the line: actions at once, sleeps and waits checked
// each time Step() is called (after every link message and on every tick).
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/dialette/model.h"
#include "tools/dialette/script.h"

namespace dialette {

// What a script (or the keyboard) does to the line.
class LineActions {
 public:
  virtual ~LineActions() = default;
  virtual void Ring() = 0;
  virtual void Press(char key) = 0;
  virtual void HangUp() = 0;
  // Puts the WAVE file into the line's input; an error message on failure.
  virtual std::expected<void, std::string> Speak(const std::string& file) = 0;
};

class ScriptRunner {
 public:
  enum class Outcome { kRunning, kDone, kWaitFailed, kFailed };
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  ScriptRunner(std::vector<Command> commands, LineActions& actions, const Model& model,
               Clock clock = std::chrono::steady_clock::now);

  // Runs every command that can run now.
  Outcome Step();
  // Why the script stopped, naming the command's line.
  const std::string& message() const { return message_; }
  // 0 done, 1 a wait failed, 2 a command failed.
  static int ExitCode(Outcome outcome);

 private:
  // True when the current command is finished.
  bool Run(const Command& command, std::chrono::steady_clock::time_point now);

  std::vector<Command> commands_;
  LineActions& actions_;
  const Model& model_;
  Clock clock_;
  std::size_t next_ = 0;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  std::optional<Outcome> finished_;
  std::string message_;
};

}  // namespace dialette

// Running a script against the line.
#include "tools/dialette/script_runner.h"

namespace dialette {

ScriptRunner::ScriptRunner(std::vector<Command> commands, LineActions& actions, const Model& model, Clock clock)
    : commands_(std::move(commands)), actions_(actions), model_(model), clock_(std::move(clock)) {}

// Any outcome but a failed wait or a failed command maps to 0, so kRunning and kDone both give 0.
int ScriptRunner::ExitCode(Outcome outcome) {
  switch (outcome) {
    case Outcome::kWaitFailed: return 1;
    case Outcome::kFailed: return 2;
    default: return 0;
  }
}

// Runs commands in order until one cannot finish yet. The deadline is cleared between commands so
// that each sleep or wait starts its own clock. Once finished_ is set, by quit, by failure or by
// running out of commands, every later call returns that same outcome.
ScriptRunner::Outcome ScriptRunner::Step() {
  while (!finished_) {
    if (next_ == commands_.size()) {
      finished_ = Outcome::kDone;
      break;
    }
    if (!Run(commands_[next_], clock_())) return Outcome::kRunning;
    deadline_.reset();
    ++next_;
  }
  return *finished_;
}

bool ScriptRunner::Run(const Command& command, std::chrono::steady_clock::time_point now) {
  // Returns true so Step moves past the command, but the loop then stops because finished_ is set.
  auto fail = [&](Outcome outcome, const std::string& why) {
    finished_ = outcome;
    message_ = "line " + std::to_string(command.line) + ": " + command.source + ": " + why;
    return true;
  };
  switch (command.verb) {
    case Verb::kRing:
      actions_.Ring();
      return true;
    case Verb::kHangup:
      actions_.HangUp();
      return true;
    case Verb::kKeys:
      for (char key : command.text) actions_.Press(key);
      return true;
    case Verb::kSpeak:
      if (auto spoken = actions_.Speak(command.text); !spoken) return fail(Outcome::kFailed, spoken.error());
      return true;
    case Verb::kQuit:
      finished_ = Outcome::kDone;
      return true;
    case Verb::kSleep:
      // The clock starts on the first Step that reaches the sleep. For example, "sleep 500" first
      // seen at time t finishes on the first Step at or after t + 500 ms.
      if (!deadline_) deadline_ = now + command.duration;
      return now >= *deadline_;
    case Verb::kWait:
      // The condition is tested before the deadline, so a condition that already holds never
      // starts the clock, and one that holds exactly at the deadline still passes.
      if (model_.Holds(command.condition, command.text)) return true;
      if (!deadline_) deadline_ = now + command.duration;
      if (now >= *deadline_) {
        return fail(Outcome::kWaitFailed, "not reached in " + std::to_string(command.duration.count()) + " ms");
      }
      return false;
  }
  return true;
}

}  // namespace dialette

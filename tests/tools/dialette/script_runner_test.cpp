// Running scripts: actions in order, waits that are met or run out, and the exit
// status each ending gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/dialette/script_runner.h"

namespace {

using namespace dialette;
using namespace std::chrono_literals;

// Logs each action; Speak fails only for "missing.wav", giving the runner a failing action.
struct Recorder final : LineActions {
  std::vector<std::string> done;
  void Ring() override { done.push_back("ring"); }
  void Press(char key) override { done.push_back(std::string("key ") + key); }
  void HangUp() override { done.push_back("hangup"); }
  std::expected<void, std::string> Speak(const std::string& file) override {
    if (file == "missing.wav") return std::unexpected("cannot read missing.wav");
    done.push_back("speak " + file);
    return {};
  }
};

// The runner reads time from now, so tests move the clock by hand; it is optional because it is
// built only once the script parses.
struct Fixture {
  std::chrono::steady_clock::time_point now{};
  EventList events;
  Model model{events};
  Recorder actions;
  std::optional<ScriptRunner> runner;

  void Start(std::string_view text) {
    auto commands = ParseScript(text);
    ASSERT_TRUE(commands.has_value());
    runner.emplace(std::move(*commands), actions, model, [this] { return now; });
  }
};

TEST(DialetteScriptRunner, WaitsHoldTheScriptUntilTheLineGetsThere) {
  Fixture f;
  f.Start("ring; wait assigned 1000; keys 1a#; wait digits=1A# 1000; sleep 300; hangup");
  // The first Step rings, then stops at the wait since nothing is assigned yet.
  EXPECT_EQ(f.runner->Step(), ScriptRunner::Outcome::kRunning);
  EXPECT_EQ(f.actions.done, std::vector<std::string>{"ring"});
  // 999 ms is still within the 1000 ms limit, so the wait goes on.
  f.now += 999ms;
  EXPECT_EQ(f.runner->Step(), ScriptRunner::Outcome::kRunning);
  f.model.OnLinkCommand(kAssignment, 1);
  // The assignment meets the wait; the same Step presses 1, A and # ("1a#" uppercased) and stops
  // at the digits wait.
  EXPECT_EQ(f.runner->Step(), ScriptRunner::Outcome::kRunning);
  EXPECT_EQ(f.actions.done, (std::vector<std::string>{"ring", "key 1", "key A", "key #"}));
  f.model.OnLinkCommand(kDigitQueue, 0, std::string("1A#"));
  // The digits are met and the 300 ms sleep starts from now.
  EXPECT_EQ(f.runner->Step(), ScriptRunner::Outcome::kRunning);  // sleeping
  f.now += 299ms;
  EXPECT_EQ(f.runner->Step(), ScriptRunner::Outcome::kRunning);
  // At exactly 300 ms the sleep ends, hangup runs and the script is done.
  f.now += 1ms;
  EXPECT_EQ(f.runner->Step(), ScriptRunner::Outcome::kDone);
  EXPECT_EQ(f.actions.done.back(), "hangup");
}

TEST(DialetteScriptRunner, Endings) {
  struct Case {
    const char* script;
    ScriptRunner::Outcome outcome;
    int exit_code;
    const char* message;
    std::vector<std::string> done;
  };
  const Case cases[] = {
      {"ring\nwait offhook 500\nring", ScriptRunner::Outcome::kWaitFailed, 1,
       "line 2: wait offhook 500: not reached in 500 ms", {"ring"}},
      {"wait onhook 0; quit; ring", ScriptRunner::Outcome::kDone, 0, "", {}},
      {"ring\n speak missing.wav ; ring", ScriptRunner::Outcome::kFailed, 2,
       "line 2: speak missing.wav: cannot read missing.wav", {"ring"}},
      {"speak a.wav", ScriptRunner::Outcome::kDone, 0, "", {"speak a.wav"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Fixture f;
    f.Start(c.script);
    auto outcome = f.runner->Step();
    // A second Step 500 ms later only if the first left the script running, which lets a wait time
    // out.
    if (outcome == ScriptRunner::Outcome::kRunning) {
      f.now += 500ms;
      outcome = f.runner->Step();
    }
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(ScriptRunner::ExitCode(outcome), c.exit_code);
    EXPECT_EQ(f.runner->message(), c.message);
    EXPECT_EQ(f.actions.done, c.done);
    EXPECT_EQ(f.runner->Step(), c.outcome);  // a finished script stays finished
  }
}

}  // namespace

// The auto-attendant: choices, keys that mean nothing, callers who press nothing,
// extensions ended by "#" or by the inter-digit time-out.
#include "attendant.h"
#include "flows_fixture.h"

namespace flows_test {
namespace {

TEST_F(FlowTest, AttendantRoutesRetriesAndGivesUp) {
  struct Case {
    const char* name;
    // An empty string means the caller presses nothing, so the menu times out and is retried.
    std::vector<std::string> keys;  // what the caller presses at each menu ("": nothing)
    std::string destination;
    int attempts;
  };
  const Case cases[] = {
      {"a choice", {"2"}, "support", 1},
      {"a key that means nothing, then a choice", {"7", "1"}, "sales", 2},
      {"nothing, then the operator", {"", "0"}, "operator", 2},
      {"nothing three times: goodbye", {"", "", ""}, "", 3},
      {"an extension ended by #", {"9345#"}, "extension 345", 1},
      {"an extension ended by the inter-digit time-out", {"912"}, "extension 12", 1},
      {"9 and no extension", {"9", "2"}, "support", 2},
  };
  const attendant::Prompts prompts{Prompt("menu", 2), Prompt("noinput", 0.5), Prompt("invalid", 0.5),
                                   Prompt("goodbye", 0.5)};
  qrvlx::app::Line& line = Place("Attendant", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case answers the call again, since the previous case put the line back on hook.
    Answer(line, 1);
    const attendant::Choice choice = attendant::Run(line, prompts, {}, [&](int attempt) {
      // Fails the case if Run asks for more attempts than the case has key entries.
      ASSERT_LE(attempt, static_cast<int>(c.keys.size()));
      const std::string& keys = c.keys[attempt - 1];
      if (!keys.empty()) {
        // The keys are sent with a delay so that they arrive while the menu is waiting for input.
        ASSERT_EQ(FarEnd("DIGITS 1 " + keys + " after=500"), "OK");
      }
    });
    EXPECT_EQ(choice.error, "");
    EXPECT_EQ(choice.destination, c.destination);
    EXPECT_EQ(choice.attempts, c.attempts);
    if (c.destination.empty()) {
      EXPECT_TRUE(LastHeard(1, prompts.goodbye));
    }
    (void)line.OnHook();
  }
}

}  // namespace
}  // namespace flows_test

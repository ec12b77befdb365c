// The retrying dialler: which results are tried again, the attempt limit, and the
// message heard by the far end that answers.
#include "dialler.h"
#include "flows_fixture.h"

namespace flows_test {
namespace {

TEST_F(FlowTest, DiallerRetriesBusyAndNoAnswerUpToItsLimit) {
  struct Case {
    const char* name;
    std::vector<std::string> outcomes;  // what each dial finds
    bool answered;
    std::vector<int> results;
  };
  const Case cases[] = {
      {"busy, no answer, then answered", {"busy", "noanswer", "connected"}, true, {6, 5, 2}},
      {"busy every time: gives up after three", {"busy", "busy", "busy", "connected"}, false, {6, 6, 6}},
      {"operator intercept is not retried", {"intercept", "connected"}, false, {3}},
      {"no dial tone is not retried", {"nodialtone", "connected"}, false, {7}},
  };
  qrvlx::app::Line& line = Place("Dialler", 1);
  const std::string message = Prompt("message", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Allows three attempts with no wait between them; the "busy every time" row stops at three
    // attempts, though a fourth outcome is listed.
    const dialler::Policy policy{3, std::chrono::milliseconds(0)};
    // The capture count before the call, used to count the captures this case adds.
    const int heardBefore = Captures(1);
    const dialler::Report report = dialler::Call(*form_, line, "5551000", message, policy, [&](int attempt) {
      ASSERT_LE(attempt, static_cast<int>(c.outcomes.size()));
      ASSERT_EQ(FarEnd("OUTCOME 1 " + c.outcomes[attempt - 1] + " delay=1000"), "OK");
    });
    EXPECT_EQ(report.error, "");
    EXPECT_EQ(report.answered, c.answered);
    EXPECT_EQ(report.results, c.results);
    // The far end's record of the last dialled number must end with the number given.
    EXPECT_EQ(Status(1, "dialled").ends_with("5551000"), true);
    if (c.answered) {
      EXPECT_TRUE(LastHeard(1, message));
    } else {
      EXPECT_EQ(Captures(1) - heardBefore, static_cast<int>(c.results.size()));  // the dialled digits only
    }
    // Clears the queued outcome so that an unused one does not carry over to the next case.
    ASSERT_EQ(FarEnd("OUTCOME 1 none"), "OK");
  }
}

}  // namespace
}  // namespace flows_test

// A line-to-line request answered by another control of the same program.
#include "flows_fixture.h"
#include "request.h"

namespace flows_test {
namespace {

TEST_F(FlowTest, ALineAsksAnotherAndGetsItsAnswer) {
  request::Desk desk(*form_);
  qrvlx::app::Line& reception = Place("Reception", 1);
  qrvlx::app::Line& agent = Place("Agent", 2);
  std::vector<std::string> asked;
  desk.Serve(agent, "status", [&](const std::string& question) {
    asked.push_back(question);
    return "free";
  });
  EXPECT_EQ(desk.Ask(reception, 2, "free?", "status", std::chrono::seconds(30)), "free");
  EXPECT_EQ(desk.Ask(reception, 2, "still?", "status", std::chrono::seconds(30)), "free");
  EXPECT_EQ(asked, (std::vector<std::string>{"free?", "still?"}));
  // A line no control holds cannot be asked: no answer, at once.
  EXPECT_EQ(desk.Ask(reception, 3, "free?", "status", std::chrono::seconds(30)), std::nullopt);
}

}  // namespace
}  // namespace flows_test

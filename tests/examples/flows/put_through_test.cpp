// Two callers connected: they hear each other until one hangs up; a busy number
// gets the caller an apology instead.
#include "flows_fixture.h"
#include "put_through.h"

namespace flows_test {
namespace {

TEST_F(FlowTest, CallersArePutThroughUntilOneHangsUp) {
  qrvlx::app::Line& in = Place("Inbound", 1);
  qrvlx::app::Line& out = Place("Outbound", 2);
  const std::string sorry = Prompt("sorry", 1);
  const std::string alone1 = Status(1, "from");
  const std::string alone2 = Status(2, "from");

  Answer(in, 1);
  ASSERT_EQ(FarEnd("OUTCOME 2 connected delay=1000"), "OK");
  std::string heardBy1, heardBy2;
  const put_through::Outcome outcome = put_through::PutThrough(*form_, in, out, "5552000", sorry, [&](const std::string&) {
    heardBy1 = Status(1, "from");
    heardBy2 = Status(2, "from");
    ASSERT_EQ(FarEnd("HANGUP 2 after=500"), "OK");
  });
  EXPECT_EQ(outcome.error, "");
  EXPECT_EQ(outcome.dialResult, 2);
  EXPECT_TRUE(outcome.connected);
  EXPECT_EQ(outcome.hungUp, "Outbound");
  // While connected each caller hears the other's line, not the voice channels.
  EXPECT_NE(heardBy1, alone1);
  EXPECT_NE(heardBy2, alone2);
  EXPECT_NE(heardBy1, heardBy2);
  EXPECT_EQ(Status(1, "hook"), "on");
  EXPECT_EQ(Status(2, "hook"), "on");
  (void)out.Set("HangupDetected", false);

  Answer(in, 1);
  ASSERT_EQ(FarEnd("OUTCOME 2 busy delay=1000"), "OK");
  const put_through::Outcome busy = put_through::PutThrough(*form_, in, out, "5552000", sorry);
  EXPECT_EQ(busy.dialResult, 6);
  EXPECT_FALSE(busy.connected);
  EXPECT_TRUE(LastHeard(1, sorry));
}

}  // namespace
}  // namespace flows_test

// When a TAPI line reports IncomingCall: RingsBeforeAnswer -1 at the offering state,
// a positive count at the ring that reaches the line's TAPI ring setting, 0 never.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tapi_line_fixture.h"

namespace {

using tapi_test::FarEnd;

class TapiRings : public tapi_test::TapiLineTest {};

TEST_F(TapiRings, RingsBeforeAnswerChoosesWhenIncomingCallComes) {
  Start();
  ASSERT_TRUE(line_->Set("Log", std::int16_t{2}).has_value());
  struct Case {
    std::int16_t rings;
    std::size_t events;
    const char* logged;  // the log line that tells where the event came from
  };
  const Case cases[] = {
      {-1, 1, "IncomingCall on Line = 1\n"},
      {1, 1, "Ring On\n"},
      {0, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rings);
    ASSERT_TRUE(line_->Set("RingsBeforeAnswer", c.rings).has_value());
    const std::size_t before = events_.Count("Line1:IncomingCall");
    const std::size_t logged = log_.Lines().size();
    // Two rings, then the caller gives up and the switch forgets the call.
    ASSERT_EQ(FarEnd("RING 1 ani=5551234 rings=2"), "OK");
    ASSERT_TRUE(linectl_test::WaitFor(form_, [] { return FarEnd("STATUS 1").find(" calls=none ") != std::string::npos; }));
    EXPECT_EQ(events_.Count("Line1:IncomingCall") - before, c.events);
    const auto lines = log_.Lines();
    const auto from = lines.begin() + static_cast<std::ptrdiff_t>(logged);
    for (const char* line : {"IncomingCall on Line = 1\n", "Ring On\n"}) {
      const bool expected = c.logged != nullptr && std::string(line) == c.logged;
      EXPECT_EQ(std::count(from, lines.end(), std::string(line)), expected ? 1 : 0) << line;
    }
  }
}

}  // namespace

// Messages a misbehaving provider might send a TAPI line: an unknown message number
// is logged as such, a reply nobody waits for gives the warning, and the line goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "tapi_line_fixture.h"

namespace {

using qrvlx::app::Value;
using tapi_test::FarEnd;

class TapiBadMessages : public tapi_test::TapiLineTest {
 protected:
  bool Logged(const std::string& line) {
    return linectl_test::WaitFor(form_, [&] {
      const auto lines = log_.Lines();
      return std::find(lines.begin(), lines.end(), line) != lines.end();
    });
  }
};

TEST_F(TapiBadMessages, UnknownMessagesAndRepliesAreLogged) {
  Start();
  ASSERT_TRUE(line_->Set("Log", std::int16_t{2}).has_value());
  Value handle;
  ASSERT_EQ(Run("GetHandle", {std::int32_t{23}}, nullptr, &handle), 0);
  ASSERT_TRUE(std::holds_alternative<std::int32_t>(handle));
  const unsigned hLine = static_cast<unsigned>(std::get<std::int32_t>(handle));

  struct Case {
    const char* message;
    std::string logged;
  };
  char unknown[160];
  std::snprintf(unknown, sizeof unknown,
                "Chan  1(hDev=0x%x Unknown msg=0x3e7 Param1=0x1 Param2=0x2 Param3=0x3\n", hLine);
  const Case cases[] = {
      {"MESSAGE 1 999 p1=1 p2=2 p3=3", unknown},
      {"MESSAGE 1 12 p1=77", "Warning: Unexpected TAPI reply message Id=0x4d expecting 0xffffffff\n"},
      {"MESSAGE 1 12 p1=78 p2=2147483720", "TAPI REPLY Error Message: OPERATIONFAILED\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ASSERT_EQ(FarEnd(c.message), "OK");
    EXPECT_TRUE(Logged(c.logged));
  }
  // The line still answers a call.
  Answer();
  EXPECT_TRUE(StatusHas(":connected:incoming:5551234"));
  EXPECT_EQ(Run("OnHook"), 0);
}

}  // namespace

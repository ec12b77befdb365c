// A provider that lacks lineSwapHold: SwapHold fails with the binding's
// OPERATIONUNAVAIL, and only SwapHold; holding and taking calls back still work.
#include <gtest/gtest.h>

#include <string>

#include "tapi_line_fixture.h"
#include "tapi_runtime_dir.h"

namespace {

using qrvlx::app::Value;
using tapi_test::FarEnd;

class TapiWithoutSwapHold : public tapi_test::TapiLineTest {
 protected:
  tapi_test::RuntimeDir dir_{QRVLX_WITHOUT_SWAPHOLD_TAPI_PATH};
};

TEST_F(TapiWithoutSwapHold, OnlySwapHoldFails) {
  Start();
  Answer("5551111");
  ASSERT_EQ(Run("Hold"), 0);
  ASSERT_EQ(FarEnd("OUTCOME 3000 connected delay=100"), "OK");
  Value result;
  ASSERT_EQ(Run("DialWithCPA", {std::string("3000")}, nullptr, &result), 0);
  std::string text;
  EXPECT_EQ(Run("SwapHold", {}, &text), 20115);
  EXPECT_EQ(text, "SwapHold failed with Error = 0x80000049 : 'OPERATIONUNAVAIL'\n");
  EXPECT_TRUE(StatusHas(":onhold:incoming:5551111"));
  EXPECT_TRUE(StatusHas(":connected:outgoing:3000"));
  ASSERT_EQ(Run("Unhold"), 0);
  EXPECT_TRUE(StatusHas(":connected:incoming:5551111"));
  EXPECT_EQ(Run("OnHook"), 0);
}

}  // namespace

// A TAPI line's wait for a reply: the application's Abort ends it, and a call offered
// meanwhile is only logged (no IncomingCall, the offered call not taken).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/window/window.h"
#include "tapi_line_fixture.h"

namespace {

using qrvlx::app::Value;
using tapi_test::FarEnd;

class TapiWaits : public tapi_test::TapiLineTest {};

TEST_F(TapiWaits, AbortEndsTheWaitForAReply) {
  Start();
  Answer();
  // A window of the form's thread that calls Abort when its message is dispatched:
  // the first message the wait for the reply dispatches.
  constexpr platform::UINT kAbortNow = platform::WM_USER + 7;
  int aborted = -1;
  const platform::HWND aborter = platform::CreateWindow(
      "TapiTestAborter", "", [&](platform::HWND, platform::UINT msg, platform::WPARAM, platform::LPARAM) {
        if (msg == kAbortNow) aborted = Run("Abort");
        return platform::LRESULT{0};
      });
  ASSERT_NE(aborter, 0u);
  ASSERT_EQ(FarEnd("FAIL lineSecureCall never"), "OK");
  ASSERT_TRUE(platform::PostMessage(aborter, kAbortNow, 0, 0));
  std::string text;
  EXPECT_EQ(Run("SecureCall", {}, &text), 20999);
  EXPECT_EQ(text, "An abort was requested while waiting for TAPI to respond.");
  EXPECT_EQ(aborted, 0);
  platform::DestroyWindow(aborter);
  // The call is still the line's.
  EXPECT_TRUE(StatusHas(":connected:incoming:5551234"));
  // The abort ended that wait only: hanging up waits for its reply as usual.
  EXPECT_EQ(Run("OnHook"), 0);
}

TEST_F(TapiWaits, AnOfferDuringARequestIsOnlyLogged) {
  Start();
  Answer("5551111");
  const std::size_t incoming = events_.Count("Line1:IncomingCall");
  ASSERT_EQ(FarEnd("FAIL lineSecureCall never"), "OK");
  ASSERT_EQ(FarEnd("RING 1 ani=5552222 after=100"), "OK");
  std::string text;
  EXPECT_EQ(Run("SecureCall", {}, &text), 20999);
  EXPECT_EQ(text, "A time out occurred waiting for TAPI to respond.");
  const auto lines = log_.Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "ERROR -- OFFERING but channel busy\n"), lines.end());
  EXPECT_EQ(events_.Count("Line1:IncomingCall"), incoming);
  Value offered;
  ASSERT_EQ(Run("GetHandle", {std::int32_t{25}}, nullptr, &offered), 0);
  EXPECT_EQ(offered, Value(std::int32_t{0}));
  EXPECT_TRUE(StatusHas(":connected:incoming:5551111"));
  EXPECT_TRUE(StatusHas(":offering:incoming:5552222"));
  EXPECT_EQ(Run("OnHook"), 0);
}

}  // namespace

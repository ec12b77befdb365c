// The call operations of a TAPI line through the control's methods, each checked by
// what the far end's switch reports.
#include <gtest/gtest.h>

#include <string>

#include "tapi_line_fixture.h"

namespace {

using qrvlx::app::Value;
using tapi_test::FarEnd;

std::string Text(const Value& v) { return std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : ""; }
long Number(const Value& v) {
  if (std::holds_alternative<std::int16_t>(v)) return std::get<std::int16_t>(v);
  if (std::holds_alternative<std::int32_t>(v)) return std::get<std::int32_t>(v);
  return -1;
}

class TapiCallOps : public tapi_test::TapiLineTest {};

TEST_F(TapiCallOps, HoldSwapAndUnholdKeepTheCallsApart) {
  Start();
  Answer("5551111");
  ASSERT_EQ(Run("Hold"), 0);
  EXPECT_TRUE(StatusHas(":onhold:incoming:5551111"));
  ASSERT_EQ(FarEnd("OUTCOME 3000 connected delay=100"), "OK");
  Value result;
  ASSERT_EQ(Run("DialWithCPA", {std::string("3000")}, nullptr, &result), 0);
  EXPECT_EQ(Number(result), 2);
  // Both calls stay: the held one talks, the dialled one waits.
  ASSERT_EQ(Run("SwapHold"), 0);
  EXPECT_TRUE(StatusHas(":connected:incoming:5551111"));
  EXPECT_TRUE(StatusHas(":onhold:outgoing:3000"));
  // Unhold takes the held call back and ends the one talking.
  ASSERT_EQ(Run("Unhold"), 0);
  EXPECT_TRUE(StatusHas(":connected:outgoing:3000"));
  std::string text;
  EXPECT_EQ(Run("Unhold", {}, &text), 20106);
  EXPECT_EQ(text, "No existing call on hold to 'unhold.'");
  EXPECT_EQ(Run("OnHook"), 0);
}

TEST_F(TapiCallOps, ParkBothWaysAndUnpark) {
  Start();
  Answer("5551111");
  Value orbit;
  ASSERT_EQ(Run("Park", {std::string("")}, nullptr, &orbit), 0);
  EXPECT_EQ(Text(orbit), "700");
  Answer("5552222");
  ASSERT_EQ(Run("Park", {std::string("812")}, nullptr, &orbit), 0);
  EXPECT_EQ(Text(orbit), "812");
  EXPECT_TRUE(StatusHas("parked=700:5551111,812:5552222 "));
  ASSERT_EQ(Run("Unpark", {std::string("812")}), 0);
  EXPECT_TRUE(StatusHas(":connected:unparked:5552222"));
  EXPECT_TRUE(StatusHas("parked=700:5551111 "));
  EXPECT_EQ(Run("OnHook"), 0);
}

TEST_F(TapiCallOps, TransfersAnsweredNotAnsweredAndBlind) {
  Start();
  Answer("5551111");
  ASSERT_EQ(Run("BlindTransfer", {std::string("4000")}), 0);
  EXPECT_TRUE(StatusHas("transfers=5551111>4000"));

  Answer("5552222");
  ASSERT_EQ(FarEnd("OUTCOME 4100 connected delay=100"), "OK");
  Value result;
  ASSERT_EQ(Run("Transfer", {std::string("4100")}, nullptr, &result), 0);
  EXPECT_EQ(Number(result), 2);
  EXPECT_TRUE(StatusHas("5552222>4100"));

  // Not answered: the consultation call goes, the first call is the line's again.
  Answer("5553333");
  ASSERT_EQ(FarEnd("OUTCOME 4200 busy delay=100"), "OK");
  ASSERT_EQ(Run("Transfer", {std::string("4200")}, nullptr, &result), 0);
  EXPECT_EQ(Number(result), 6);
  // The switch keeps the first call (still held for the transfer) and has forgotten
  // the consultation call.
  EXPECT_TRUE(StatusHas(":incoming:5553333"));
  EXPECT_EQ(FarEnd("STATUS 1").find(":consult:4200"), std::string::npos) << FarEnd("STATUS 1");
  EXPECT_EQ(Run("OnHook"), 0);
}

TEST_F(TapiCallOps, ForwardSecurePickupAndRedirect) {
  Start();
  ASSERT_EQ(Run("Forward", {std::string("5000")}), 0);
  EXPECT_TRUE(StatusHas("forward=5000/"));
  ASSERT_EQ(Run("Forward", {std::string("")}), 0);
  EXPECT_TRUE(StatusHas("forward=none "));

  Answer("5554444");
  ASSERT_EQ(Run("SecureCall"), 0);
  EXPECT_TRUE(StatusHas(":connected:incoming:5554444:secure"));
  ASSERT_EQ(Run("OnHook"), 0);

  ASSERT_EQ(FarEnd("OFFER 7 2001 ani=5556001"), "OK");
  ASSERT_EQ(FarEnd("OFFER 7 2005 ani=5556005"), "OK");
  ASSERT_EQ(Run("Pickup", {std::string("7/2005")}), 0);
  EXPECT_TRUE(StatusHas(":connected:pickedup:5556005"));
  ASSERT_EQ(Run("OnHook"), 0);
  ASSERT_EQ(Run("Pickup", {std::string("7")}), 0);
  EXPECT_TRUE(StatusHas(":connected:pickedup:5556001"));
  ASSERT_EQ(Run("OnHook"), 0);

  const std::size_t before = events_.Count("Line1:IncomingCall");
  ASSERT_EQ(FarEnd("RING 1 ani=5557777"), "OK");
  ASSERT_TRUE(WaitForEvent("IncomingCall", before + 1));
  ASSERT_EQ(Run("Redirect", {std::string("6000")}), 0);
  EXPECT_TRUE(StatusHas("redirects=5557777>6000 "));
}

TEST_F(TapiCallOps, AcceptAndReject) {
  Start();
  std::size_t before = events_.Count("Line1:IncomingCall");
  ASSERT_EQ(FarEnd("RING 1 ani=5558888"), "OK");
  ASSERT_TRUE(WaitForEvent("IncomingCall", before + 1));
  ASSERT_EQ(Run("AcceptCall"), 0);
  EXPECT_TRUE(StatusHas(":connected:incoming:5558888"));
  ASSERT_EQ(Run("RejectCall"), 0);
  EXPECT_EQ(FarEnd("STATUS 1").find(":connected:"), std::string::npos) << FarEnd("STATUS 1");

  before = events_.Count("Line1:IncomingCall");
  ASSERT_EQ(FarEnd("RING 1 ani=5559999"), "OK");
  ASSERT_TRUE(WaitForEvent("IncomingCall", before + 1));
  ASSERT_EQ(Run("RejectCall"), 0);
  EXPECT_EQ(FarEnd("STATUS 1").find(":connected:"), std::string::npos) << FarEnd("STATUS 1");
}

// A conference of the first call and two added parties; then, on another call, a
// second addition that the switch refuses removes only its own party and leaves the
// conference of the first two.
TEST_F(TapiCallOps, ConferenceOfTwoAdditionsAndAFailingSecondOne) {
  Start();
  for (const char* number : {"4300", "4400", "4500", "4600"})
    ASSERT_EQ(FarEnd(std::string("OUTCOME ") + number + " connected delay=100"), "OK");
  Value result;
  std::string text;
  Answer("5551111");
  ASSERT_EQ(Run("AddToConference", {std::string("4300")}, &text, &result), 0) << text;
  EXPECT_EQ(Number(result), 2);
  EXPECT_TRUE(StatusHas(":5551111+4300 "));
  ASSERT_EQ(Run("AddToConference", {std::string("4400")}, &text, &result), 0) << text;
  EXPECT_EQ(Number(result), 2);
  EXPECT_TRUE(StatusHas(":5551111+4300+4400 "));
  // Hanging up ends the conference with every party.
  ASSERT_EQ(Run("OnHook"), 0);
  EXPECT_TRUE(StatusHas("conference=none "));
  EXPECT_EQ(FarEnd("STATUS 1").find(":connected:"), std::string::npos) << FarEnd("STATUS 1");

  Answer("5552222");
  ASSERT_EQ(Run("AddToConference", {std::string("4500")}, &text, &result), 0) << text;
  ASSERT_EQ(FarEnd("FAIL lineAddToConference OPERATIONFAILED"), "OK");
  EXPECT_EQ(Run("AddToConference", {std::string("4600")}, &text, &result), 20117);
  EXPECT_EQ(text, "Add To Conference failed with Error = 0x80000048 : 'OPERATIONFAILED'\n");
  EXPECT_TRUE(StatusHas(":5552222+4500 "));
  EXPECT_EQ(FarEnd("STATUS 1").find(":4600"), std::string::npos) << FarEnd("STATUS 1");
  // The conference is still the line's call: a party can be added again.
  ASSERT_EQ(Run("AddToConference", {std::string("4600")}, &text, &result), 0) << text;
  EXPECT_TRUE(StatusHas(":5552222+4500+4600 "));
  EXPECT_EQ(Run("OnHook"), 0);
  EXPECT_TRUE(StatusHas("conference=none "));
}

}  // namespace

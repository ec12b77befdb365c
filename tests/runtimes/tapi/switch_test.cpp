// The switch's operations, checked by what the far end's STATUS tells, and the
// failures the far end orders.
#include <algorithm>
#include <cstring>
#include <string>

#include "tests/runtimes/tapi/tapi_fixture.h"

namespace tapitest {
namespace {

// Helpers that bring calls into a known state and read the far end's STATUS text.
class SwitchTest : public TapiTest {
 protected:
  // An answered incoming call from `ani`.
  HCALL Answered(const std::string& ani) {
    // Only messages after this index count, so an earlier offered call is not picked up.
    const std::size_t before = Received().size();
    EXPECT_EQ(FarEnd("RING 1 ani=" + ani), "OK");
    HCALL call = 0;
    // The last OFFERING state in the new messages wins; on timeout `call` stays 0.
    PumpUntil([&] {
      for (std::size_t i = before; i < Received().size(); ++i)
        if (Received()[i].id == LINE_CALLSTATE && Received()[i].p1 == LINECALLSTATE_OFFERING) call = Received()[i].device;
      return call != 0;
    });
    EXPECT_EQ(Reply(t.lineAnswer(call, nullptr, 0)), 0);
    return call;
  }
  // A connected outgoing call to `number`.
  HCALL Dialled(const std::string& number) {
    HCALL call = 0;
    EXPECT_EQ(Reply(t.lineMakeCall(line_, &call, number.c_str(), 0, nullptr)), 0);
    // The outcome is left to the far end's default for the number.
    EXPECT_TRUE(WaitState(call, LINECALLSTATE_CONNECTED));
    return call;
  }
  // Records a failure with the full STATUS text and also returns the result, so callers can check
  // it with EXPECT_TRUE.
  bool StatusHas(const std::string& text) {
    const std::string status = FarEnd("STATUS 1");
    if (status.find(text) != std::string::npos) return true;
    ADD_FAILURE() << "\"" << text << "\" not in " << status;
    return false;
  }
  // Spelled the way STATUS prints call handles, e.g. 0x1a.
  static std::string Hex(HCALL call) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", call);
    return text;
  }
};

TEST_F(SwitchTest, HoldUnholdAndSwapKeepBothCalls) {
  Start();
  const HCALL first = Answered("5551111");
  ASSERT_EQ(Reply(t.lineHold(first)), 0);
  // STATUS lists each call as handle:state:direction:number, separated by commas.
  EXPECT_TRUE(StatusHas(Hex(first) + ":onhold:incoming:5551111"));
  const HCALL second = Dialled("3000");
  // Swapping makes `second` held and `first` active again.
  ASSERT_EQ(Reply(t.lineSwapHold(second, first)), 0);
  EXPECT_TRUE(StatusHas(Hex(first) + ":connected:incoming:5551111," + Hex(second) + ":onhold:outgoing:3000"));
  ASSERT_EQ(Reply(t.lineSwapHold(first, second)), 0);
  ASSERT_EQ(Reply(t.lineDrop(second, nullptr, 0)), 0);
  ASSERT_EQ(Reply(t.lineUnhold(first)), 0);
  // The dropped call stays listed as idle because it has not been deallocated.
  EXPECT_TRUE(StatusHas(Hex(first) + ":connected:incoming:5551111," + Hex(second) + ":idle:outgoing:3000"));
  // Unholding a call that is not held is refused at once.
  EXPECT_EQ(t.lineUnhold(first), LINEERR_INVALCALLSTATE);
}

TEST_F(SwitchTest, ParkedCallsWaitInOrbitsUntilUnparked) {
  Start();
  const HCALL first = Answered("5551111");
  alignas(8) unsigned char buffer[256] = {};
  auto* orbit = reinterpret_cast<VARSTRING*>(buffer);
  orbit->dwTotalSize = sizeof buffer;
  // Non-directed parking lets the switch choose the orbit and return it through `orbit`.
  ASSERT_EQ(Reply(t.linePark(first, LINEPARKMODE_NONDIRECTED, "", orbit)), 0);
  // 4 bytes: the three-character orbit and its terminating NUL.
  ASSERT_EQ(orbit->dwStringSize, 4u);
  EXPECT_STREQ(reinterpret_cast<char*>(buffer + orbit->dwStringOffset), "700");
  // A parked call goes idle on this line.
  EXPECT_EQ(StatesOf(first).back(), static_cast<std::uint32_t>(LINECALLSTATE_IDLE));
  const HCALL second = Answered("5552222");
  ASSERT_EQ(Reply(t.linePark(second, LINEPARKMODE_DIRECTED, "812", nullptr)), 0);
  // Orbits are listed as orbit:caller in parking order.
  EXPECT_TRUE(StatusHas("parked=700:5551111,812:5552222 "));

  HCALL back = 0;
  // Unparking gives a new handle for the call back from orbit 812.
  ASSERT_EQ(Reply(t.lineUnpark(line_, 0, &back, "812")), 0);
  EXPECT_TRUE(WaitState(back, LINECALLSTATE_CONNECTED));
  EXPECT_TRUE(StatusHas(Hex(back) + ":connected:unparked:5552222"));
  EXPECT_TRUE(StatusHas("parked=700:5551111 "));
  HCALL none = 0;
  // Orbit 812 is empty now; the failure comes through the reply and leaves the handle at 0.
  EXPECT_EQ(Reply(t.lineUnpark(line_, 0, &none, "812")), LINEERR_INVALPARKID);
  EXPECT_EQ(none, 0u);
}

TEST_F(SwitchTest, TransfersForwardingPickupRedirectAndSecureCalls) {
  Start();
  const HCALL blind = Answered("5551111");
  ASSERT_EQ(Reply(t.lineBlindTransfer(blind, "4000", 0)), 0);
  // A blind transfer leaves the call in ONHOLDPENDTRANSFER, after which it is deallocated.
  EXPECT_EQ(StatesOf(blind).back(), static_cast<std::uint32_t>(LINECALLSTATE_ONHOLDPENDTRANSFER));
  ASSERT_EQ(t.lineDeallocateCall(blind), 0);

  const HCALL held = Answered("5552222");
  ASSERT_EQ(Reply(t.lineSecureCall(held)), 0);
  EXPECT_TRUE(StatusHas(Hex(held) + ":connected:incoming:5552222:secure"));
  HCALL consult = 0;
  // The consultation call starts in DIALTONE, ready for lineDial.
  ASSERT_EQ(Reply(t.lineSetupTransfer(held, &consult, nullptr)), 0);
  EXPECT_EQ(StatesOf(consult), std::vector<std::uint32_t>{LINECALLSTATE_DIALTONE});
  ASSERT_EQ(Reply(t.lineDial(consult, "4100", 0)), 0);
  ASSERT_TRUE(WaitState(consult, LINECALLSTATE_CONNECTED));
  ASSERT_EQ(Reply(t.lineCompleteTransfer(held, consult, nullptr, LINETRANSFERMODE_TRANSFER)), 0);
  // Both transfers are listed as caller>destination.
  EXPECT_TRUE(StatusHas("transfers=5551111>4000,5552222>4100 "));

  // Forwarded with two rings: the caller hears them, then goes on.
  alignas(8) unsigned char list_bytes[128] = {};
  auto* list = reinterpret_cast<LINEFORWARDLIST*>(list_bytes);
  list->dwTotalSize = sizeof list_bytes;
  list->dwNumEntries = 1;
  list->ForwardList[0].dwForwardMode = LINEFORWARDMODE_UNCOND;
  list->ForwardList[0].dwDestAddressSize = 4;
  // The offset counts from the start of the list; the address is four characters with no NUL,
  // matching its size.
  list->ForwardList[0].dwDestAddressOffset = 36;
  std::memcpy(list_bytes + 36, "5000", 4);
  HCALL unused = 0;
  // 2 is the number of rings before the call is forwarded.
  ASSERT_EQ(Reply(t.lineForward(line_, 0, 0, list, 2, &unused, nullptr)), 0);
  EXPECT_TRUE(StatusHas("forward=5000/2 forwarded=0 "));
  ASSERT_EQ(FarEnd("RING 1 ani=5553333"), "OK");
  // The forwarded counter in STATUS shows when the new call has gone on.
  ASSERT_TRUE(PumpUntil([&] { return FarEnd("STATUS 1").find("forwarded=1 ") != std::string::npos; }));
  std::vector<std::uintptr_t> rings;
  for (const Message& m : Received())
    if (m.id == LINE_LINEDEVSTATE) rings.push_back(m.p3);
  // Exactly one ring numbered 2 and none numbered 3: the caller heard two rings, then was
  // forwarded.
  EXPECT_EQ(std::count(rings.begin(), rings.end(), 3u), 0);
  EXPECT_EQ(std::count(rings.begin(), rings.end(), 2u), 1);
  // A list with no entries cancels forwarding.
  list->dwNumEntries = 0;
  ASSERT_EQ(Reply(t.lineForward(line_, 0, 0, list, 0, &unused, nullptr)), 0);
  EXPECT_TRUE(StatusHas("forward=none "));

  // Pickup by group and destination, then by group alone.
  ASSERT_EQ(FarEnd("OFFER 7 2001 ani=5554444"), "OK");
  ASSERT_EQ(FarEnd("OFFER 7 2005 ani=5555555"), "OK");
  HCALL picked = 0;
  // With a destination, the call offered to 2005 is picked.
  ASSERT_EQ(Reply(t.linePickup(line_, 0, &picked, "2005", "7")), 0);
  EXPECT_TRUE(StatusHas(Hex(picked) + ":connected:pickedup:5555555"));
  ASSERT_EQ(Reply(t.lineDrop(picked, nullptr, 0)), 0);
  // With the group alone, the remaining call, to 2001, is picked.
  ASSERT_EQ(Reply(t.linePickup(line_, 0, &picked, nullptr, "7")), 0);
  EXPECT_TRUE(StatusHas(Hex(picked) + ":connected:pickedup:5554444"));
  ASSERT_EQ(Reply(t.lineDrop(picked, nullptr, 0)), 0);
  // Starts non-zero to show that a refused pickup sets the handle to 0.
  HCALL nothing = 1;
  EXPECT_EQ(Reply(t.linePickup(line_, 0, &nothing, nullptr, "7")), LINEERR_INVALGROUPID);
  EXPECT_EQ(nothing, 0u);

  // An offered call goes elsewhere.
  const std::size_t before = Received().size();
  ASSERT_EQ(FarEnd("RING 1 ani=5556666"), "OK");
  HCALL offered = 0;
  ASSERT_TRUE(PumpUntil([&] {
    for (std::size_t i = before; i < Received().size(); ++i)
      if (Received()[i].p1 == LINECALLSTATE_OFFERING && Received()[i].id == LINE_CALLSTATE) offered = Received()[i].device;
    return offered != 0;
  }));
  // The offered call goes to 6000 without being answered.
  ASSERT_EQ(Reply(t.lineRedirect(offered, "6000", 0)), 0);
  EXPECT_TRUE(StatusHas("redirects=5556666>6000 "));
}

TEST_F(SwitchTest, AConferenceHoldsTheFirstCallAndTwoAddedParties) {
  Start();
  // 4300 answers busy, for the last step.
  ASSERT_EQ(FarEnd("OUTCOME 4300 busy delay=1000"), "OK");
  const HCALL first = Answered("5551111");
  HCALL conference = 0, party = 0;
  // Room for 3 parties, including the first call.
  ASSERT_EQ(Reply(t.lineSetupConference(first, 0, &conference, &party, 3, nullptr)), 0);
  ASSERT_EQ(Reply(t.lineDial(party, "4100", 0)), 0);
  ASSERT_TRUE(WaitState(party, LINECALLSTATE_CONNECTED));
  ASSERT_EQ(Reply(t.lineAddToConference(conference, party)), 0);
  // Gives a new consultation call through `party`.
  ASSERT_EQ(Reply(t.linePrepareAddToConference(conference, &party, nullptr)), 0);
  ASSERT_EQ(Reply(t.lineDial(party, "4200", 0)), 0);
  ASSERT_TRUE(WaitState(party, LINECALLSTATE_CONNECTED));
  ASSERT_EQ(Reply(t.lineAddToConference(conference, party)), 0);
  EXPECT_TRUE(StatusHas("conference=" + Hex(conference) + ":5551111+4100+4200 "));
  // A fourth party does not fit; a busy one never joins.
  EXPECT_EQ(t.linePrepareAddToConference(conference, &party, nullptr), LINEERR_CONFERENCEFULL);
  // `party` still names the call to 4200, since the refused request above left it alone.
  ASSERT_EQ(Reply(t.lineDrop(party, nullptr, 0)), 0);
  EXPECT_TRUE(StatusHas("conference=" + Hex(conference) + ":5551111+4100 "));
  ASSERT_EQ(Reply(t.linePrepareAddToConference(conference, &party, nullptr)), 0);
  ASSERT_EQ(Reply(t.lineDial(party, "4300", 0)), 0);
  ASSERT_TRUE(WaitState(party, LINECALLSTATE_BUSY));
  // The busy party is refused directly, without a request id.
  EXPECT_EQ(t.lineAddToConference(conference, party), LINEERR_INVALCONSULTCALLHANDLE);
}

TEST_F(SwitchTest, TheFarEndMakesTheNextRequestFail) {
  Start();
  const HCALL call = Answered("5551111");
  // Without "reply" the failure is returned by the call itself.
  ASSERT_EQ(FarEnd("FAIL lineHold OPERATIONFAILED"), "OK");
  EXPECT_EQ(t.lineHold(call), LINEERR_OPERATIONFAILED);
  // With "reply" the call returns a request id and the failure arrives as its LINE_REPLY; the
  // error may be named with or without the LINEERR_ prefix.
  ASSERT_EQ(FarEnd("FAIL lineHold LINEERR_RESOURCEUNAVAIL reply"), "OK");
  EXPECT_EQ(Reply(t.lineHold(call)), LINEERR_RESOURCEUNAVAIL);
  // The refused hold left the call connected.
  EXPECT_TRUE(StatusHas(Hex(call) + ":connected:"));
  // A request that never replies: the next one still does.
  ASSERT_EQ(FarEnd("FAIL lineSecureCall never"), "OK");
  // A positive request id comes back, but no reply ever follows.
  const std::int32_t lost = t.lineSecureCall(call);
  EXPECT_GT(lost, 0);
  ASSERT_EQ(Reply(t.lineHold(call)), 0);
  // No LINE_REPLY carries the lost request's id.
  for (const Message& m : Received()) EXPECT_FALSE(m.id == LINE_REPLY && static_cast<std::int32_t>(m.p1) == lost);
  ASSERT_EQ(FarEnd("FAIL lineGetDevCaps NOMEM"), "OK");
  alignas(8) unsigned char buffer[1024] = {};
  reinterpret_cast<LINEDEVCAPS*>(buffer)->dwTotalSize = sizeof buffer;
  EXPECT_EQ(t.lineGetDevCaps(app_, 0, 0x20002, 0, reinterpret_cast<LINEDEVCAPS*>(buffer)), LINEERR_NOMEM);
  // The ordered failure applies to the next request only; the one after succeeds.
  EXPECT_EQ(t.lineGetDevCaps(app_, 0, 0x20002, 0, reinterpret_cast<LINEDEVCAPS*>(buffer)), 0);
  struct Case {
    const char* command;
    const char* reply_start;
  };
  // "never" is refused for lineGetDevCaps, as are an unknown function and an unknown error, while
  // "none" is accepted.
  for (const Case& c : {Case{"FAIL lineGetDevCaps never", "ERR"}, Case{"FAIL lineFly NOMEM", "ERR"},
                        Case{"FAIL lineHold NOSUCHERROR", "ERR"}, Case{"FAIL lineHold none", "OK"}}) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(FarEnd(c.command).rfind(c.reply_start, 0), 0u);
  }
}

}  // namespace
}  // namespace tapitest

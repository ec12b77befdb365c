// IPLink lines over a stand-in VoIP layer that ends each operation with the callback
// the real layer would give: placing a call with each outcome, answering, rejecting,
// hanging up (armed before the drop, so a stale termination cannot end its wait), the
// offered call's identity, user input and non-standard command texts, and the
// parameters that reach the layer.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "channels/dxapi.h"
#include "channels/scchan.h"
#include "channels/term_event.h"
#include "common/readprof.h"
#include "config/device_map.h"
#include "dialogic/dialogic.h"
#include "dialogic/iplink_layer.h"
#include "dialogic_fixture.h"

namespace dialogic_test {
namespace {

constexpr int kLine = 9;
constexpr int kDevice = 7;

// What the stand-in layer does and saw.
struct FakeLayer {
  long outcome = 256;        // written by MakeCall
  int start_error = 0;       // answered by every call operation
  int end_event = 0;         // 0: the operation's own callback code
  std::string address;
  std::map<int, std::string> texts;  // parameters as the layer holds them
  std::map<int, std::int32_t> numbers;
  std::string user_data = "42#";
  std::string user_command = "hello";
  int drops = 0;
};
FakeLayer g_fake;

// Ends an operation as the layer does: its callback on the device.
int End(int code) {
  if (g_fake.start_error != 0) return g_fake.start_error;
  dialogic::IPLinkEventHandler(kDevice, g_fake.end_event != 0 ? g_fake.end_event : code, 0);
  return 0;
}

int CopyText(const std::string& text, char* buffer, unsigned long size) {
  std::snprintf(buffer, size, "%s", text.c_str());
  return 0;
}

dialogic::IpLinkLayer FakeCalls() {
  dialogic::IpLinkLayer l;
  l.Open = [](const char*, int*) { return kDevice; };
  l.Close = [](int) { return 0; };
  l.GetXmitTimeslot = [](int, long* slot, int*) {
    *slot = 42;
    return 0;
  };
  l.EnableCalls = [](int, int*) { return 0; };
  l.DisableCalls = [](int) { return 0; };
  l.MakeCall = [](int, const char* address, long* outcome) {
    g_fake.address = address;
    if (g_fake.start_error == 0) *outcome = g_fake.outcome;
    return End(16);
  };
  l.AnswerCall = [](int) { return End(32); };
  l.RejectCall = [](int, int) { return End(64); };
  l.DropCall = [](int, int) {
    ++g_fake.drops;
    return End(128);
  };
  l.ReleaseCall = [](int, int) { return g_fake.start_error; };
  l.GetUserData = [](int, char* buffer, unsigned long size) { return CopyText(g_fake.user_data, buffer, size); };
  l.GetUserCommand = [](int, char* buffer, unsigned long size) { return CopyText(g_fake.user_command, buffer, size); };
  l.GetParameter = [](int, int id, void* buffer, unsigned long size) {
    if (g_fake.numbers.count(id) != 0) {
      std::memcpy(buffer, &g_fake.numbers[id], 4);
      return 0;
    }
    return CopyText(g_fake.texts[id], static_cast<char*>(buffer), size);
  };
  l.SetParameter = [](int, int id, const void* value, unsigned long size) {
    if (id >= 1536 || id == 1296) std::memcpy(&g_fake.numbers[id], value, 4);
    else g_fake.texts[id] = std::string(static_cast<const char*>(value), strnlen(static_cast<const char*>(value), size));
    return 0;
  };
  return l;
}

class DialogicIpLink : public ::testing::Test {
 public:
  void SetUp() override {
    g_fake = FakeLayer();
    dialogic::SetIpLinkLayer(FakeCalls());
    StartLines();
    config::DeviceEntry ip;
    ip.Type = config::DEV_IPLINK;
    ip.FirstLine = kLine;
    ip.LastLine = kLine + 1;
    ip.FirstChannel = kLine;
    ip.Bus = config::BUS_SC;
    config::SetDeviceName(ip, "IPLink");
    ASSERT_TRUE(config::TheDeviceMap().Add(ip));
    // An IPLink line has no voice channel of its own to route to.
    saved_auto_route_ = g_Control.AutoRoute;
    g_Control.AutoRoute = 0;
    qrvlx::SetTelephonyType(qrvlx::kTelephonyIPLink, &owner_, kLine);
    ASSERT_EQ(qrvlx::Chan(kLine)->DxApi.Assign(&owner_, kLine), 0u)
        << (owner_.errors.empty() ? "" : owner_.errors.back().second);
    ASSERT_EQ(qrvlx::Chan(kLine)->hIPLinkDevice, kDevice);
  }
  void TearDown() override {
    dialogic::UnAssign(&owner_, 0);
    StopLines();
    dialogic::SetIpLinkLayer({});
    g_Control.AutoRoute = saved_auto_route_;
  }

  const qrvlx::DxApi& Api() const { return qrvlx::Chan(kLine)->DxApi; }

  Owner owner_;
  std::int32_t saved_auto_route_ = 0;
};

TEST_F(DialogicIpLink, PlacingACallMapsTheOutcome) {
  struct Case {
    const char* name;
    long outcome;
    int start_error;
    short result;
    int hook;
    unsigned error;
  } cases[] = {
      {"answered", 256, 0, 2, 1, 0},
      {"cleared", 512, 0, 5, 0, 0},
      {"failed", -1, 0, 1, 0, 0},
      {"refused at the start", 256, 87, 1, 0, 20037},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_fake.outcome = c.outcome;
    g_fake.start_error = c.start_error;
    qrvlx::Chan(kLine)->HookState.Store(0);
    owner_.errors.clear();
    short result = -9, reason = -9;
    EXPECT_EQ(Api().DialWithCPA(&owner_, kLine, "10.0.0.5", &result, &reason), c.error);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(reason, 0);
    EXPECT_EQ(qrvlx::Chan(kLine)->HookState.Load(), c.hook);
    if (c.error != 0) {
      ASSERT_FALSE(owner_.errors.empty());
      EXPECT_EQ(owner_.errors.back().second, "API error ip_MakeCall(7, 10.0.0.5, ...) failed with error 87");
    }
  }
  EXPECT_EQ(g_fake.address, "10.0.0.5");
}

TEST_F(DialogicIpLink, AnswerRejectAndHangUp) {
  qrvlx::ScChan& ch = *qrvlx::Chan(kLine);
  // Off hook with no call offered does nothing.
  EXPECT_EQ(Api().SetHookState(&owner_, kLine, 1), 0u);
  EXPECT_EQ(ch.HookState.Load(), 0);

  g_fake.texts = {{1024, "5551234"}, {1026, "1000"}, {1033, "Alice"}};
  dialogic::IPLinkEventHandler(kDevice, 1, 0);
  ASSERT_TRUE(WaitForEvents(owner_, 1));
  EXPECT_EQ(owner_.events.back(), "IncomingCall");
  EXPECT_EQ(owner_.ani, "5551234");
  EXPECT_EQ(owner_.dnis, "1000");
  EXPECT_EQ(owner_.name, "Alice");
  EXPECT_EQ(Api().SetHookState(&owner_, kLine, 1), 0u);
  EXPECT_EQ(ch.HookState.Load(), 1);
  EXPECT_EQ(ch.bCallOffered.Load(), 0);

  // A stale termination left on the line does not end the hang-up's wait early: the
  // drop's own callback does.
  qrvlx::SetTermEvent(kLine, 137, 5);
  EXPECT_EQ(Api().SetHookState(&owner_, kLine, 0), 0u);
  EXPECT_EQ(ch.HookState.Load(), 0);
  EXPECT_EQ(g_fake.drops, 1);

  // An offered call rejected; then a reject with nothing offered succeeds at once.
  g_fake.texts.clear();
  dialogic::IPLinkEventHandler(kDevice, 1, 0);
  ASSERT_TRUE(WaitForEvents(owner_, 2));
  EXPECT_EQ(owner_.ani, "CallerID not available");
  EXPECT_EQ(owner_.dnis, "Not available");
  EXPECT_EQ(Api().RejectCall(&owner_, kLine), 0u);
  EXPECT_EQ(ch.bCallOffered.Load(), 0);
  EXPECT_EQ(Api().RejectCall(&owner_, kLine), 0u);

  // An answer that ends otherwise than connected.
  dialogic::IPLinkEventHandler(kDevice, 1, 0);
  g_fake.end_event = -1;
  EXPECT_EQ(Api().SetHookState(&owner_, kLine, 1), 20010u);
  EXPECT_EQ(owner_.errors.back().second, "API error ip_AnswerCall(0x7) started OK but terminated with an error 0");
  g_fake.end_event = 0;

  // Restart releases the call; a refusal is 20125.
  EXPECT_EQ(Api().Restart(&owner_, kLine), 0u);
  g_fake.start_error = 5;
  EXPECT_EQ(Api().Restart(&owner_, kLine), 20125u);
  EXPECT_EQ(owner_.errors.back().second, "Dialogic API error ip_ReleaseCall(7, 0) on line 9.");
}

TEST_F(DialogicIpLink, UserInputAndCommandsReachTheLine) {
  dialogic::IPLinkEventHandler(kDevice, 4, 0);
  dialogic::IPLinkEventHandler(kDevice, 8, 0);
  ASSERT_TRUE(WaitForEvents(owner_, 2));
  EXPECT_EQ(owner_.events[0], "UserInput 42#");
  EXPECT_EQ(owner_.events[1], "NonStandard hello");
}

TEST_F(DialogicIpLink, ParametersGoToTheLayer) {
  EXPECT_EQ(Api().SetNumericParameter(&owner_, kLine, 274, 7), 0u);  // Rate, 1539
  long value = 0;
  EXPECT_EQ(Api().GetNumericParameter(&owner_, kLine, 274, &value), 0u);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(Api().SetStringParameter(&owner_, kLine, 259, "123"), 0u);  // caller id to send, 1280
  std::string text;
  EXPECT_EQ(Api().GetStringParameter(&owner_, kLine, 259, &text), 0u);
  EXPECT_EQ(text, "123");
  EXPECT_EQ(Api().SetNumericParameter(&owner_, kLine, 277, 0), 0u);
  EXPECT_EQ(Api().SetNumericParameter(&owner_, kLine, 277, 1), 0u);
}

}  // namespace
}  // namespace dialogic_test

// Assigning Dialogic lines and the events of the simulated boards reaching the owner:
// rings with caller identity, far-end hang-ups, audio events, the port lock across
// processes, and the errors of a line that cannot be opened.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <vector>

#include "channels/dxapi.h"
#include "channels/scchan.h"
#include "common/readprof.h"
#include "config/device_map.h"
#include "dialogic/dialogic.h"
#include "dialogic/dx_runtime.h"
#include "dialogic_fixture.h"
#include "tests/platform/kernel/pipe_signal.h"
#include "tests/support/test_main.h"

namespace dialogic_test {
namespace {

class DialogicLines : public ::testing::Test {
 protected:
  void SetUp() override {
    StartLines();
    ASSERT_EQ(FarEnd("SCALE 200"), "OK 200");
  }
  void TearDown() override {
    dialogic::UnAssign(&owner_, 0);
    StopLines();
  }
  Owner owner_;
};

TEST_F(DialogicLines, RingGivesOneIncomingCallWithCallerIdentityAndHangUpEndsIt) {
  ASSERT_EQ(AssignLine(owner_, 1), 0u);
  const qrvlx::ScChan& ch = *qrvlx::Chan(1);
  EXPECT_NE(ch.VoiceDevice, 0);
  EXPECT_NE(ch.LSIDevice, 0);
  EXPECT_NE(ch.BoardDevice, 0);
  EXPECT_EQ(ch.VoxIndex, 1);

  ASSERT_EQ(FarEnd("RING 1 rings=3 ani=5551234 dnis=8005550100 name=Smith"), "OK");
  ASSERT_TRUE(WaitForEvents(owner_, 1));
  EXPECT_EQ(owner_.ani, "5551234");
  EXPECT_EQ(owner_.dnis, "8005550100");
  EXPECT_EQ(owner_.name, "Smith");

  // Answer, then the caller hangs up: the loop-current drop reaches both devices of
  // the line, as the ring did, and counts once.
  ASSERT_EQ(dx_sethook(ch.LSIDevice, DX_OFFHOOK, EV_SYNC), 0);
  ASSERT_EQ(FarEnd("HANGUP 1"), "OK");
  ASSERT_TRUE(WaitForEvents(owner_, 2));
  EXPECT_EQ(owner_.events, (std::vector<std::string>{"IncomingCall", "CallerHangUp"}));
  EXPECT_EQ(ch.HangupDetected.Load(), 1);
  EXPECT_EQ(ch.HangupErrorPending.Load(), 1);
  EXPECT_TRUE(owner_.errors.empty());
}

TEST_F(DialogicLines, CallerIdentityMissingOrWithheld) {
  struct Case {
    const char* ring;
    const char* ani;
    const char* dnis;
    const char* name;
  };
  const Case cases[] = {
      {"RING 1 rings=3 ani=P dnis=800", "CallerID blocked", "800", "Not available"},
      {"RING 1 rings=3 ani=O", "CallerID out of area", "Not available", "Not available"},
      {"RING 1 rings=3", "CallerID not available", "Not available", "Not available"},
  };
  ASSERT_EQ(AssignLine(owner_, 1), 0u);
  std::size_t seen = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ring);
    ASSERT_EQ(FarEnd(c.ring), "OK");
    ASSERT_TRUE(WaitForEvents(owner_, ++seen));
    EXPECT_EQ(owner_.ani, c.ani);
    EXPECT_EQ(owner_.dnis, c.dnis);
    EXPECT_EQ(owner_.name, c.name);
    ASSERT_EQ(FarEnd("HANGUP 1"), "OK");  // the caller gives up ringing
  }
}

TEST_F(DialogicLines, TelephonyEventsReportCallStatus) {
  ASSERT_EQ(AssignLine(owner_, 1), 0u);
  ASSERT_EQ(qrvlx::Chan(1)->DxApi.EnableTelephonyEvents(&owner_, 1, 1), 0u);
  ASSERT_EQ(FarEnd("RING 1 rings=3"), "OK");
  // The voice device's ring is not a call; it still is a telephony event (134, code 1).
  ASSERT_TRUE(WaitForEvents(owner_, 2));
  std::vector<std::string> seen(owner_.events.begin(), owner_.events.begin() + 2);
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"IncomingCall", "Telephony 134 1 0"}));
}

TEST_F(DialogicLines, HoldIsNotSupportedOnBoardLines) {
  ASSERT_EQ(AssignLine(owner_, 1), 0u);
  EXPECT_EQ(qrvlx::Chan(1)->DxApi.Hold(&owner_, 1), 20074u);
  ASSERT_EQ(owner_.errors.size(), 1u);
  EXPECT_EQ(owner_.errors[0].second, qrvlx::kNotSupportedText);
}

TEST_F(DialogicLines, UnAssignReleasesDevicesAndLock) {
  ASSERT_EQ(AssignLine(owner_, 1), 0u);
  int assigned = 0;
  ASSERT_EQ(qrvlx::Chan(1)->DxApi.IsLineAssigned(&owner_, 1, &assigned), 0u);
  EXPECT_EQ(assigned, 1);
  ASSERT_EQ(UnAssignLine(owner_, 1), 0u);
  const qrvlx::ScChan& ch = *qrvlx::Chan(1);
  EXPECT_EQ(ch.hCtl, nullptr);
  EXPECT_EQ(ch.VoiceDevice, 0);
  EXPECT_EQ(ch.LSIDevice, 0);
  EXPECT_EQ(ch.BoardDevice, 0);
  EXPECT_EQ(ch.VoxIndex, -1);
  ASSERT_EQ(qrvlx::Chan(1)->DxApi.IsLineAssigned(&owner_, 1, &assigned), 0u);
  EXPECT_EQ(assigned, 0);
  // Taking another line releases the one held.
  ASSERT_EQ(AssignLine(owner_, 1), 0u);
  ASSERT_EQ(AssignLine(owner_, 2), 0u);
  EXPECT_EQ(qrvlx::Chan(1)->hCtl, nullptr);
  EXPECT_EQ(qrvlx::Chan(2)->hCtl, &owner_);
  UnAssignLine(owner_, 2);
}

TEST_F(DialogicLines, SecondControlOfTheProcessCannotTakeAHeldLine) {
  ASSERT_EQ(AssignLine(owner_, 1), 0u);
  Owner other;
  EXPECT_EQ(AssignLine(other, 1), 20072u);
  ASSERT_EQ(other.errors.size(), 1u);
  EXPECT_EQ(other.errors[0].second, "Another Quorvel already has PhoneLine 1 (dxxxB1C1) assigned.");
  EXPECT_EQ(qrvlx::Chan(1)->hCtl, &owner_);
}

TEST_F(DialogicLines, WithoutAutoRouteTheLineHasNoVoiceResource) {
  g_Control.AutoRoute = 0;
  ASSERT_EQ(AssignLine(owner_, 1), 0u);
  EXPECT_EQ(qrvlx::Chan(1)->VoiceDevice, 0);
  EXPECT_NE(qrvlx::Chan(1)->LSIDevice, 0);
  EXPECT_EQ(qrvlx::Chan(1)->DxApi.ClearDigits(&owner_, 1), 20131u);
}

TEST_F(DialogicLines, AssignmentErrors) {
  config::DeviceMap& map = config::TheDeviceMap();
  // Line 5: an analog interface on a board that does not exist. Line 6: voice only.
  config::DeviceEntry lsi;
  lsi.Type = config::DEV_LSI;
  lsi.FirstLine = 5;
  lsi.LastLine = 5;
  lsi.FirstChannel = 5;
  config::SetDeviceName(lsi, "dxxxB9");
  ASSERT_TRUE(map.Add(lsi));
  g_Control.AutoRoute = 0;
  ASSERT_EQ(AssignLine(owner_, 5), 20070u);
  EXPECT_EQ(owner_.errors.back().second.rfind("Dialogic API error dx_open(dxxxB9C1)=", 0), 0u)
      << owner_.errors.back().second;
  UnAssignLine(owner_, 5);
  EXPECT_EQ(qrvlx::Chan(5)->LSIDevice, 0);
  int assigned = 1;
  ASSERT_EQ(qrvlx::Chan(5)->DxApi.IsLineAssigned(&owner_, 5, &assigned), 20073u);

  // No interface at all in the map: the record keeps its table and Assign refuses.
  qrvlx::SetDxApi(qrvlx::kWin32ApiName, 7);
  EXPECT_EQ(qrvlx::Chan(7)->DxApi.Assign(&owner_, 7), 20073u);
  EXPECT_EQ(owner_.errors.back().second,
            "No Interface was found for assigned PhoneLine=7. Check the [Devices] section of "
            "QRVLX.INI to ensure that this PhoneLine is properly mapped to a Device.");
}

// Holds line 2 until killed; writes one byte to the pipe once it holds it.
QRVLX_CHILD(hold_line) {
  StartLines();
  Owner owner;
  if (AssignLine(owner, 2) != 0) return 3;
  testing_support::PipeSignal::Send(std::stoi(args.at(0)), '!');
  for (;;) pause();
}

TEST(DialogicPortLock, AnotherProcessHoldsTheLineUntilItDies) {
  StartLines();
  testing_support::PipeSignal ready;
  const pid_t child = testing_support::SpawnChild("hold_line", {ready.write_fd()});
  ASSERT_EQ(ready.Receive(), '!');

  Owner owner;
  qrvlx::SetTelephonyType(qrvlx::kTelephonyWin32, &owner, 2);
  int assigned = 0;
  ASSERT_EQ(qrvlx::Chan(2)->DxApi.IsLineAssigned(&owner, 2, &assigned), 0u);
  EXPECT_EQ(assigned, 1);
  EXPECT_EQ(AssignLine(owner, 2), 20072u);
  EXPECT_EQ(owner.errors.back().second, "Another Quorvel already has PhoneLine 2 (dxxxB1C2) assigned.");
  EXPECT_EQ(qrvlx::Chan(2)->hCtl, nullptr);

  ASSERT_EQ(kill(child, SIGKILL), 0);
  EXPECT_EQ(testing_support::WaitChild(child), 128 + SIGKILL);
  ASSERT_EQ(qrvlx::Chan(2)->DxApi.IsLineAssigned(&owner, 2, &assigned), 0u);
  EXPECT_EQ(assigned, 0);
  EXPECT_EQ(AssignLine(owner, 2), 0u);
  UnAssignLine(owner, 2);
  StopLines();
}

}  // namespace
}  // namespace dialogic_test

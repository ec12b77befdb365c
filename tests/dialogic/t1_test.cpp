// A T1 line on the simulated boards: ring and hang-up by signalling bits, the hook by
// transmitted bits.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "channels/dxapi.h"
#include "channels/scchan.h"
#include "config/device_map.h"
#include "dialogic/dialogic.h"
#include "dialogic_fixture.h"
#include "platform/kernel/root.h"

namespace dialogic_test {
namespace {

class DialogicT1 : public ::testing::Test {
 protected:
  void SetUp() override {
    ini_ = platform::WindowsDirectory() / "dialogic.ini";
    std::filesystem::create_directories(ini_.parent_path());
    std::ofstream(ini_) << "[Voice1]\nChannels=4\nAnalog=1\n[Voice2]\nChannels=4\nAnalog=0\n"
                           "[DTI1]\nTimeSlots=4\nMode=T1\n";
    StartLines();
    ASSERT_EQ(FarEnd("SCALE 200"), "OK 200");
    config::DeviceMap& map = config::TheDeviceMap();
    config::DeviceEntry vox;
    vox.Type = config::DEV_VOX;
    vox.FirstLine = 5;
    vox.LastLine = 8;
    vox.FirstChannel = 5;
    vox.Bus = config::BUS_SC;
    config::SetDeviceName(vox, "dxxxB2");
    config::DeviceEntry dti = vox;
    dti.Type = config::DEV_DTI;
    config::SetDeviceName(dti, "dtiB1");
    ASSERT_TRUE(map.Add(vox));
    ASSERT_TRUE(map.Add(dti));
  }
  void TearDown() override {
    dialogic::UnAssign(&owner_, 0);
    std::filesystem::remove(ini_);
    FarEnd("RESET");
    StopLines();
  }
  std::filesystem::path ini_;
  Owner owner_;
};

TEST_F(DialogicT1, RingAndHangUpByBits) {
  ASSERT_EQ(AssignLine(owner_, 5), 0u) << (owner_.errors.empty() ? "" : owner_.errors.back().second);
  const qrvlx::ScChan& ch = *qrvlx::Chan(5);
  EXPECT_NE(ch.DTIDevice, 0);
  EXPECT_NE(ch.VoiceDevice, 0);
  EXPECT_EQ(ch.LSIDevice, 0);

  ASSERT_EQ(FarEnd("RING 5"), "OK");
  ASSERT_TRUE(WaitForEvents(owner_, 1));
  EXPECT_EQ(owner_.events[0], "IncomingCall");

  const qrvlx::DxApi& api = ch.DxApi;
  ASSERT_EQ(api.SetHookState(&owner_, 5, 1), 0u);
  int off = 0;
  ASSERT_EQ(api.GetHookState(&owner_, 5, &off), 0u);
  EXPECT_EQ(off, 1);
  // Rings before answer only concern analog lines.
  EXPECT_EQ(api.SetRingsBeforeAnswer(&owner_, 5, 4), 0u);

  ASSERT_EQ(FarEnd("HANGUP 5"), "OK");
  ASSERT_TRUE(WaitForEvents(owner_, 2));
  EXPECT_EQ(owner_.events[1], "CallerHangUp");
  EXPECT_EQ(ch.HangupDetected.Load(), 1);

  ASSERT_EQ(api.SetHookState(&owner_, 5, 0), 0u);
  ASSERT_EQ(api.GetHookState(&owner_, 5, &off), 0u);
  EXPECT_EQ(off, 0);
  EXPECT_TRUE(owner_.errors.empty());
}

}  // namespace
}  // namespace dialogic_test

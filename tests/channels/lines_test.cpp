// Line checks, IsLineAssigned across processes, the async slot and the file layer.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <fstream>

#include "channels/async_slot.h"
#include "channels/file_layer.h"
#include "channels/line_checks.h"
#include "channels/line_file.h"
#include "channels/scchan.h"
#include "common/named_mutex.h"
#include "config/device_map.h"
#include "fake_owner.h"
#include "platform/kernel/mailslot.h"
#include "platform/wave/wave_driver.h"
#include "tests/support/test_main.h"

namespace qrvlx {
namespace {

void MapFourAnalogLines() {
  config::DeviceMap& map = config::TheDeviceMap();
  map.Clear();
  config::DeviceEntry vox;
  vox.Type = config::DEV_VOX;
  vox.FirstLine = 1;
  vox.LastLine = 4;
  vox.FirstChannel = 1;
  config::SetDeviceName(vox, "dxxxB1");
  config::DeviceEntry lsi = vox;
  lsi.Type = config::DEV_LSI;
  ASSERT_TRUE(map.Add(vox));
  ASSERT_TRUE(map.Add(lsi));
}

// Each test gets fresh channel tables and the four-line map, which is cleared again afterwards.
class LinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDxApiTables();
    DialAlloc();
    MapFourAnalogLines();
  }
  void TearDown() override {
    config::TheDeviceMap().Clear();
    DialDeAlloc();
  }
  testing::FakeOwner owner_;
};

TEST_F(LinesTest, CheckLineAndCheckVoxTexts) {
  struct Case {
    int nr_channels;
    int line;
    bool vox;
    unsigned code;
    std::string text;
  };
  const Case cases[] = {
      {0, 1, false, 20061, kNoBoardsText},
      {4, 0, true, 20061, "Zero is not a valid PhoneLine."},
      {4, 6, false, 20061, "PhoneLine 6's Trunk Type 0 is not a defined as valid Trunk Type."},
      {4, 2, true, 20131,
       "PhoneLine 2 is does not have a Voice Resource (VOX) Allocated. This Method can not be called without a "
       "Voice Resource. (Is \"AutoRoute\" set correctly?)"},
      {4, 2, false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // With 0 channels the no-boards text comes before any check of the line itself.
    NrScChannels = static_cast<std::uint16_t>(c.nr_channels);
    owner_.errors.clear();
    // Set on every pass, so a check that succeeds must hand back this LSI handle and the LSI
    // device type.
    Chan(2)->LSIDevice = 77;
    CheckedDevice found;
    const Status s = c.vox ? CheckVox(&owner_, c.line, &found) : CheckLine(&owner_, c.line, &found);
    EXPECT_EQ(s, c.code);
    if (c.code != 0) {
      ASSERT_EQ(owner_.errors.size(), 1u);
      EXPECT_EQ(owner_.errors[0].second, c.text);
    } else {
      EXPECT_EQ(found.handle, 77);
      EXPECT_EQ(found.deviceType, config::DEV_LSI);
    }
  }
}

// Runs in a child process. It takes the port mutex of the line given in args[0] without waiting,
// and exits with 2 if another process holds it. It writes the flag file only once the mutex is
// held, then sleeps until it is killed.
QRVLX_CHILD(hold_port) {
  NamedMutex mutex(PortMutexName(std::stoi(args.at(0))).c_str(), NamedMutex::kTry);
  if (!mutex.IsOwned()) return 2;
  std::ofstream(args.at(1)) << "held";
  pause();  // held until killed
  return 0;
}

TEST_F(LinesTest, IsLineAssignedSeesALineHeldByAnotherProcess) {
  testing_support::TempDir dir;
  const auto flag = dir.path() / "held";
  const pid_t child = testing_support::SpawnChild("hold_port", {"3", flag.string()});
  while (!std::filesystem::exists(flag)) usleep(1000);

  int assigned = -1;
  EXPECT_EQ(DxIsLineAssigned(&owner_, 3, &assigned), 0);
  EXPECT_EQ(assigned, 1);
  EXPECT_EQ(DxIsLineAssigned(&owner_, 2, &assigned), 0);
  EXPECT_EQ(assigned, 0);
  EXPECT_EQ(DxIsLineAssigned(&owner_, 9, &assigned), kErrNoDeviceId);
  EXPECT_EQ(DxIsLineAssigned(&owner_, 0, &assigned), kErrInvalidLine);
  EXPECT_EQ(owner_.errors.back().second, "Invalid PhoneLine=0");

  kill(child, SIGKILL);
  testing_support::WaitChild(child);
  EXPECT_EQ(DxIsLineAssigned(&owner_, 3, &assigned), 0);
  EXPECT_EQ(assigned, 0);
}

// The slot name pads the line to three digits. A read before the slot exists fails with
// kErrAsyncRead, and an empty slot gives kErrAsyncNothing. A full kAsyncMessageSize message is
// read whole, while the 10-byte write is reported as a read error. Once the slot is closed, no
// client can open it.
TEST_F(LinesTest, AsyncSlotReadsWholeMessagesOnly) {
  EXPECT_EQ(AsyncSlotName(7), "\\\\.\\mailslot\\Quorvel\\Async\\Line007");
  std::array<std::byte, kAsyncMessageSize> message{};
  EXPECT_EQ(ReadAsyncMessage(&owner_, 7, message.data()), kErrAsyncRead);  // no slot
  CreateLineAsyncSlot(7);
  EXPECT_EQ(ReadAsyncMessage(&owner_, 7, message.data()), kErrAsyncNothing);

  auto client = platform::MailslotClient::Open(AsyncSlotName(7));
  ASSERT_TRUE(client.has_value());
  std::array<std::byte, kAsyncMessageSize> sent{};
  std::memcpy(sent.data(), "hello", 5);
  ASSERT_TRUE(client->Write(sent).has_value());
  ASSERT_TRUE(client->Write(std::span<const std::byte>(sent.data(), 10)).has_value());
  EXPECT_EQ(ReadAsyncMessage(&owner_, 7, message.data()), 0);
  EXPECT_EQ(std::memcmp(message.data(), "hello", 5), 0);
  EXPECT_EQ(ReadAsyncMessage(&owner_, 7, message.data()), kErrAsyncRead);  // partial
  EXPECT_EQ(ReadAsyncMessage(&owner_, 7, message.data()), kErrAsyncNothing);
  CloseLineAsyncSlot(7);
  EXPECT_FALSE(platform::MailslotClient::Open(AsyncSlotName(7)).has_value());
}

// Writes 8 bytes, cuts the file at offset 4 and reads back "abcd". The zeroed buffer ends the
// string for EXPECT_STREQ. A second close of the same handle fails.
TEST_F(LinesTest, OperatingSystemFileLayerRoundTrip) {
  testing_support::TempDir dir;
  const std::string path = (dir.path() / "a.vox").string();
  SetDxApi("Undefined", 0);  // UseOsFiles 1
  EXPECT_LT(LineFileOpen(0, path.c_str(), kFileRead), 0);  // missing file
  const long h = LineFileCreate(0, path.c_str(), kFileReadWrite | kFileShareRead);
  ASSERT_GE(h, 0);
  EXPECT_EQ(LineFileWrite(0, h, "abcdefgh", 8), 8);
  EXPECT_EQ(LineFileSeek(0, h, 4, kSeekSet), 4);
  EXPECT_EQ(LineFileTruncate(0, h), 4);
  EXPECT_EQ(LineFileFlush(0, h), 4);
  EXPECT_EQ(LineFileSeek(0, h, 0, kSeekSet), 0);
  char buf[16] = {};
  EXPECT_EQ(LineFileRead(0, h, buf, sizeof buf), 4);
  EXPECT_STREQ(buf, "abcd");
  EXPECT_EQ(LineFileClose(0, h), 0);
  EXPECT_LT(LineFileClose(0, h), 0);  // closed already
}

// Moving a LineFile leaves the source with a negative handle, and the destructor closes the moved
// one. Release hands the handle out without closing it, so the reassignment leaves it open for an
// explicit close. Close returns 0 on repeat calls as well.
TEST_F(LinesTest, OwnedLineFileClosesUnlessReleased) {
  testing_support::TempDir dir;
  const std::string path = (dir.path() / "b.vox").string();
  SetDxApi("Undefined", 0);  // UseOsFiles 1
  long closedByScope = -1;
  {
    auto created = LineFile::Create(0, path, kFileReadWrite);
    ASSERT_TRUE(created.has_value());
    LineFile moved = std::move(*created);
    EXPECT_LT(created->handle(), 0);
    closedByScope = moved.handle();
    EXPECT_EQ(LineFileWrite(0, closedByScope, "abcd", 4), 4);
    EXPECT_EQ(moved.Seek(0, kSeekCur), 4);
  }
  EXPECT_LT(LineFileClose(0, closedByScope), 0);  // the scope closed it

  auto opened = LineFile::Open(0, path, kFileRead);
  ASSERT_TRUE(opened.has_value());
  const long released = opened->Release();
  opened = LineFile::Open(0, path, kFileRead);  // the old object held nothing to close
  EXPECT_EQ(LineFileClose(0, released), 0);
  EXPECT_EQ(opened->Close(), 0);
  EXPECT_EQ(opened->Close(), 0);  // once only
}

// LineFile::Open returns the raw OS error, here 2. OpenLineFileOrReport turns it into 20023 and
// records a text that ends with that error's FileErrorText.
TEST_F(LinesTest, FailedLineFileOpenIsReportedWithTheFileErrorText) {
  testing_support::TempDir dir;
  const std::string path = (dir.path() / "missing.vox").string();
  SetDxApi("Undefined", 0);
  EXPECT_EQ(LineFile::Open(0, path, kFileRead).error(), 2);
  const auto opened = OpenLineFileOrReport(&owner_, 0, path, kFileRead);
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error(), 20023);
  ASSERT_EQ(owner_.errors.size(), 1u);
  EXPECT_EQ(owner_.errors[0].second, "FileName=\"" + path + "\" OPEN error 2 File not found");
}

// Wave-output devices named after board channels, as a telephony provider adds them.
class ChannelWaveDriver final : public platform::WaveDriver {
 public:
  // Only the device names matter here: Accepts is false and Open always fails, so no stream is
  // ever opened.
  std::vector<platform::WaveDeviceInfo> Devices(platform::WaveDirection) const override {
    return {{"Speakers", 2, 0}, {"dxxxB1C3 Wave", 1, 0}, {"dxxxB1C1 Wave", 1, 0}};
  }
  bool Accepts(platform::WaveDirection, std::size_t, const platform::WAVEFORMATEX&) const override { return false; }
  std::expected<std::unique_ptr<platform::WaveDeviceStream>, platform::MMRESULT> Open(
      platform::WaveDirection, std::size_t, const platform::WAVEFORMATEX&, platform::WaveSimTime) override {
    return std::unexpected(platform::MMSYSERR_NOTSUPPORTED);
  }
};

TEST_F(LinesTest, WaveHandlesAreTheDevicesNamedAfterTheChannel) {
  setenv("QRVLX_AUDIO", "none", 1);
  const int registration = platform::RegisterWaveDriver(std::make_shared<ChannelWaveDriver>());
  struct Case {
    int line;
    long type;
    long handle;
    std::string error;
  };
  const Case cases[] = {
      {3, 22, 1, ""},
      {3, 21, 1, ""},
      {1, 22, 2, ""},
      {2, 22, -1, "Cannot locate Wave Device for PhoneLine=2 'dxxxB1C2' Wave Devices=3/3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    owner_.errors.clear();
    EXPECT_EQ(DxGetHandle(&owner_, c.line, c.type), c.handle);
    if (c.error.empty()) {
      EXPECT_TRUE(owner_.errors.empty());
    } else {
      ASSERT_EQ(owner_.errors.size(), 1u);
      EXPECT_EQ(owner_.errors[0].second, c.error);
    }
  }
  // Removes the driver and the variable so that later tests see the default audio setup.
  platform::UnregisterWaveDriver(registration);
  unsetenv("QRVLX_AUDIO");
}

}  // namespace
}  // namespace qrvlx

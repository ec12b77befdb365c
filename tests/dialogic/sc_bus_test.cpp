// SC bus routing on simulated T1 lines: the default route to the line's own voice
// channel, two callers connected to each other and put back, recording both, and the
// machine-wide voice resource pool shared with a real second process.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "audio/adpcm.h"
#include "channels/file_layer.h"
#include "channels/scchan.h"
#include "channels/vox_pool.h"
#include "common/readprof.h"
#include "config/device_map.h"
#include "dialogic/dialogic.h"
#include "dialogic/sc_route.h"
#include "dialogic_fixture.h"
#include "platform/kernel/root.h"
#include "platform/kernel/shared_memory.h"
#include "tests/support/test_main.h"
#include "tests/support/wave_bytes.h"

namespace dialogic_test {
namespace {

using testing_support::Bytes;
using testing_support::DataChunk;
using testing_support::Read;
using testing_support::Write;

constexpr int kPoolSize = 8;  // the highest voice line of the map
constexpr qrvlx::Status kFailed = 0xFFFF;

// Voice channels 1..4 of the analog board, 5..8 of the resource board dxxxB2 (channels
// C1..C4); lines 5..8 are time slots T1..T4 of dtiB1, far-end lines 5..8.
void WriteBoardSet() {
  std::filesystem::create_directories(platform::WindowsDirectory());
  std::ofstream(platform::WindowsDirectory() / "dialogic.ini")
      << "[Voice1]\nChannels=4\nAnalog=1\n[Voice2]\nChannels=4\nAnalog=0\n[DTI1]\nTimeSlots=4\nMode=T1\n";
}

void MapTrunks() { (void)MapTrunkLines(5, 8, "dtiB1", config::DEV_DTI); }

// The pool's shared memory as the line control maps it.
std::optional<platform::SharedMemory> MapPool() {
  auto pool = platform::SharedMemory::Create("QRvlxAssignVoxObject", kPoolSize * 4, [](void* data) {
    std::fill_n(static_cast<std::int32_t*>(data), kPoolSize, -1);
  });
  if (!pool) return std::nullopt;
  qrvlx::SetVoxPoolEntries({static_cast<std::int32_t*>(pool->data()), kPoolSize});
  return std::move(*pool);
}

std::string StatusWord(int line, const std::string& key) {
  std::istringstream status(FarEnd("STATUS " + std::to_string(line)));
  std::string word;
  while (status >> word)
    if (word.rfind(key + "=", 0) == 0) return word.substr(key.size() + 1);
  return {};
}

std::filesystem::path CaptureDir(int line) { return StatusWord(line, "dir"); }
int Captures(int line) { return std::stoi(StatusWord(line, "captures")); }

std::string CaptureLog(int line) {
  std::ifstream in(CaptureDir(line) / "capture.log");
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Bytes Capture(int line, int index, const char* kind) {
  char name[32];
  std::snprintf(name, sizeof name, "%04d-%s.wav", index, kind);
  return DataChunk(Read(CaptureDir(line) / name));
}

// `seconds` of a 6 kHz ADPCM tone, loud enough to tell from silence.
Bytes Tone(double seconds, double hz) {
  const auto n = static_cast<std::size_t>(seconds * 6000);
  std::vector<std::uint8_t> samples(n);
  for (std::size_t i = 0; i < n; ++i)
    samples[i] = static_cast<std::uint8_t>(128 + 100 * std::sin(2 * M_PI * hz * static_cast<double>(i) / 6000));
  Bytes out((n + 1) / 2);
  audio::AdpcmEncoder encoder;
  out.resize(encoder.Encode(samples, out.data()));
  return out;
}

// Mean distance from the middle of the decoded samples of ADPCM bytes [from, to).
double Loudness(const Bytes& adpcm, std::size_t from, std::size_t to) {
  audio::AdpcmState state;
  std::vector<std::uint8_t> samples(adpcm.size() * 2);
  audio::AdpcmDecode(state, adpcm, samples.data());
  double sum = 0;
  for (std::size_t i = from * 2; i < to * 2; ++i) sum += std::abs(static_cast<int>(samples[i]) - 128);
  return sum / static_cast<double>((to - from) * 2);
}

class ScBus : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBoardSet();
    StartLines();
    ASSERT_EQ(FarEnd("SCALE 200"), "OK 200");
    MapTrunks();
  }
  void TearDown() override {
    dialogic::UnAssign(&owner_, 0);
    dialogic::UnAssign(&other_, 0);
    qrvlx::SetVoxPoolEntries({});
    std::filesystem::remove(platform::WindowsDirectory() / "dialogic.ini");
    FarEnd("RESET");
    StopLines();
  }
  const qrvlx::DxApi& Api(int line) { return qrvlx::Chan(line)->DxApi; }
  void AssignBoth() {
    ASSERT_EQ(AssignLine(owner_, 5), 0u) << (owner_.errors.empty() ? "" : owner_.errors.back().second);
    ASSERT_EQ(AssignLine(other_, 6), 0u) << (other_.errors.empty() ? "" : other_.errors.back().second);
  }
  Owner owner_, other_;
  testing_support::TempDir dir_;
};

TEST_F(ScBus, TrunkCallerHearsAndIsRecordedThroughTheDefaultRoute) {
  ASSERT_EQ(AssignLine(owner_, 5), 0u) << (owner_.errors.empty() ? "" : owner_.errors.back().second);
  EXPECT_EQ(StatusWord(5, "from"), "dxxxB2C1");
  EXPECT_EQ(StatusWord(6, "heard"), "none");

  const Bytes prompt = Tone(1, 400);
  Write(dir_.path() / "prompt.vox", prompt);
  const long fd = qrvlx::LineFileOpen(5, (dir_.path() / "prompt.vox").c_str(), qrvlx::kFileRead);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(Api(5).PlayFile(&owner_, 5, static_cast<int>(fd), 0, 0, "", 1), 0u);
  EXPECT_EQ(Capture(5, Captures(5), "play"), prompt);
  EXPECT_EQ(Captures(6), 0);  // a line not routed to the channel hears nothing

  const Bytes speech = Tone(1, 700);
  Write(dir_.path() / "speech.vox", speech);
  const auto target = dir_.path() / "message.vox";
  const long out = qrvlx::LineFileCreate(5, target.c_str(), qrvlx::kFileReadWrite);
  ASSERT_GE(out, 0);
  ASSERT_EQ(FarEnd("SCALE 10"), "OK 10");
  ASSERT_EQ(FarEnd("SPEAK 5 " + (dir_.path() / "speech.vox").string() + " rate=3000 after=500"), "OK");
  ASSERT_EQ(Api(5).RecordFile(&owner_, 5, static_cast<int>(out), 2, 0, 0, 0, 0, "", 1), 0u);
  const Bytes recorded = Read(target);
  EXPECT_NE(std::search(recorded.begin(), recorded.end(), speech.begin(), speech.end()), recorded.end());
  EXPECT_TRUE(owner_.errors.empty());
}

TEST_F(ScBus, ConnectedCallersHearEachOtherAndNotTheirVoiceChannels) {
  AssignBoth();
  ASSERT_EQ(Api(5).ConnectCallers(&owner_, 5, 6), 0u);
  EXPECT_EQ(StatusWord(5, "from"), "dtiB1T2");
  EXPECT_EQ(StatusWord(6, "from"), "dtiB1T1");
  // Each line's own voice channel still hears its caller: its audio event tells when
  // the caller has started speaking, and so when the other far end has heard it.
  ASSERT_EQ(Api(5).EnableAudioEvents(&owner_, 5, 1), 0u);
  ASSERT_EQ(Api(6).EnableAudioEvents(&other_, 6, 1), 0u);

  struct Case {
    int speaker, hearer;
    Owner* speaker_owner;
    double hz;
  };
  for (const Case& c : {Case{5, 6, &owner_, 500}, Case{6, 5, &other_, 900}}) {
    SCOPED_TRACE(c.speaker);
    const Bytes speech = Tone(0.5, c.hz);
    const auto file = dir_.path() / ("speech" + std::to_string(c.speaker) + ".vox");
    Write(file, speech);
    const int before = Captures(c.hearer);
    const std::size_t events = c.speaker_owner->events.size();
    ASSERT_EQ(FarEnd("SPEAK " + std::to_string(c.speaker) + " " + file.string() + " rate=3000"), "OK");
    ASSERT_TRUE(WaitForEvents(*c.speaker_owner, events + 1));
    EXPECT_EQ(c.speaker_owner->events.back(), "AudioOn");
    ASSERT_EQ(Captures(c.hearer), before + 1);
    EXPECT_EQ(Capture(c.hearer, before + 1, "heard"), speech);
    char logged[64];
    std::snprintf(logged, sizeof logged, "heard line%d %04d-heard.wav %zu", c.speaker, before + 1, speech.size());
    EXPECT_NE(CaptureLog(c.hearer).find(logged), std::string::npos) << CaptureLog(c.hearer);
  }

  // The voice channel of line 5 plays to no one now.
  Write(dir_.path() / "prompt.vox", Tone(0.5, 300));
  const long fd = qrvlx::LineFileOpen(5, (dir_.path() / "prompt.vox").c_str(), qrvlx::kFileRead);
  const int before = Captures(5);
  ASSERT_EQ(Api(5).PlayFile(&owner_, 5, static_cast<int>(fd), 0, 0, "", 1), 0u);
  EXPECT_EQ(Captures(5), before);
}

TEST_F(ScBus, RecordCallersOnAConnectedPairHoldsBothVoices) {
  AssignBoth();
  ASSERT_EQ(Api(5).ConnectCallers(&owner_, 5, 6), 0u);
  const Bytes first = Tone(1, 500), second = Tone(1, 800);
  Write(dir_.path() / "first.vox", first);
  Write(dir_.path() / "second.vox", second);
  // The recording runs four seconds after a 250 ms beep; caller 5 speaks for a second
  // from half a second on, caller 6 for a second from 2.25 s on.
  ASSERT_EQ(FarEnd("SCALE 2"), "OK 2");
  ASSERT_EQ(FarEnd("SPEAK 5 " + (dir_.path() / "first.vox").string() + " rate=3000 after=500"), "OK");
  ASSERT_EQ(FarEnd("SPEAK 6 " + (dir_.path() / "second.vox").string() + " rate=3000 after=2250"), "OK");
  const std::vector<std::int32_t> slots{static_cast<std::int32_t>(dialogic::TrunkTransmitSlot(nullptr, 5)),
                                        static_cast<std::int32_t>(dialogic::TrunkTransmitSlot(nullptr, 6))};
  ASSERT_GE(slots[0], 0);
  const auto target = dir_.path() / "both.vox";
  ASSERT_EQ(Api(5).RecordCallers(&owner_, 5, slots, target.c_str(), 4, 0, 0, "", 0), 0u)
      << (owner_.errors.empty() ? "" : owner_.errors.back().second);
  const Bytes recorded = Read(target);
  ASSERT_EQ(recorded.size(), 12000u);
  // From the recording's start (a quarter of a second after the commands, less the
  // moments between them) caller 5 speaks at 0.25-1.25 s, caller 6 at 2-3 s.
  const double five = Loudness(recorded, 1500, 3000), six = Loudness(recorded, 6750, 8250);
  const double quiet = Loudness(recorded, 10500, 11850);
  EXPECT_GT(five, 40);
  EXPECT_GT(six, 40);
  EXPECT_LT(quiet, 5);
}

TEST_F(ScBus, DisconnectPutsCallersBackOnTheirVoiceChannelsOrOnSilence) {
  struct Case {
    int auto_route;
    const char* five_hears;
    const char* six_hears;
  };
  for (const Case& c : {Case{1, "dxxxB2C1", "dxxxB2C2"}, Case{0, "none", "none"}}) {
    SCOPED_TRACE(c.auto_route);
    g_Control.AutoRoute = c.auto_route;
    AssignBoth();
    ASSERT_EQ(Api(5).ConnectCallers(&owner_, 5, 6), 0u);
    ASSERT_EQ(Api(5).DisconnectCallers(&owner_, 5, 6), 0u);
    EXPECT_EQ(StatusWord(5, "from"), c.five_hears);
    EXPECT_EQ(StatusWord(6, "from"), c.six_hears);
    EXPECT_TRUE(owner_.errors.empty());
    dialogic::UnAssign(&owner_, 0);
    dialogic::UnAssign(&other_, 0);
  }
}

TEST_F(ScBus, ConnectAndDisconnectRefuseLinesOffTheBus) {
  AssignBoth();
  struct Case {
    const char* name;
    int line, connection;
    bool disconnect;
    unsigned error;
    const char* text;
  };
  const Case cases[] = {
      {"line 0", 0, 6, false, 20061, "Invalid PhoneLine=0"},
      {"connection 0", 5, 0, false, 20061, "Invalid ConnectionLine=0"},
      // Line 9 is in no entry of the map: it has no bus.
      {"a line off the bus", 5, 9, false, 20103, "Cannot connect PhoneLines using mixed bus types."},
      {"disconnect above the table", 5, 241, true, 20061, "Invalid ConnectionLine=241"},
      {"disconnect off the bus", 9, 6, true, 20103, "Cannot disconnect PhoneLines using mixed bus types."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    owner_.errors.clear();
    const auto st = c.disconnect ? Api(5).DisconnectCallers(&owner_, c.line, c.connection)
                                 : Api(5).ConnectCallers(&owner_, c.line, c.connection);
    EXPECT_EQ(st, c.error);
    ASSERT_FALSE(owner_.errors.empty());
    EXPECT_EQ(owner_.errors.back().second, c.text);
  }
}

TEST_F(ScBus, RouteRefusesUnknownDeviceKinds) {
  ASSERT_EQ(AssignLine(owner_, 5), 0u);
  const qrvlx::ScChan& ch = *qrvlx::Chan(5);
  EXPECT_EQ(dialogic::nr_scroute(ch.VoiceDevice, 0, ch.DTIDevice, dialogic::kScDti, dialogic::kScFullDuplex), -1);
  EXPECT_EQ(dialogic::nr_scroute(ch.VoiceDevice, dialogic::kScVox, ch.DTIDevice, 4, dialogic::kScFullDuplex), -1);
  EXPECT_EQ(StatusWord(5, "from"), "dxxxB2C1");  // the default route stays
  ASSERT_EQ(dialogic::TrunkListen(nullptr, 5, 0, false), 0);
  EXPECT_EQ(StatusWord(5, "heard"), "none");
  ASSERT_EQ(
      dialogic::nr_scroute(ch.VoiceDevice, dialogic::kScVox, ch.DTIDevice, dialogic::kScDti, dialogic::kScHalfDuplex),
      0);
  EXPECT_EQ(StatusWord(5, "from"), "dxxxB2C1");
}

class ScPool : public ScBus {
 protected:
  void SetUp() override {
    ScBus::SetUp();
    g_Control.AutoRoute = 0;
    pool_ = MapPool();
    ASSERT_TRUE(pool_.has_value());
  }
  std::vector<std::int32_t> Entries() const {
    const auto e = qrvlx::VoxPoolEntries();
    return {e.begin(), e.end()};
  }
  std::optional<platform::SharedMemory> pool_;
};

TEST_F(ScPool, LendsTheHighestFreeVoxAndRefusesOneAlreadyLent) {
  AssignBoth();
  std::vector<std::int32_t> expected(kPoolSize, -1);
  ASSERT_EQ(dialogic::SC_AssignVox(&owner_, 5, -1), kPoolSize);
  expected[kPoolSize - 1] = 5;
  EXPECT_EQ(Entries(), expected);
  EXPECT_EQ(qrvlx::Chan(5)->VoxIndex, kPoolSize);
  EXPECT_NE(qrvlx::Chan(5)->VoiceDevice, 0);
  // Trunk and VOX 8 (dxxxB2C4) hear each other.
  EXPECT_EQ(StatusWord(5, "from"), "dxxxB2C4");

  EXPECT_EQ(dialogic::SC_AssignVox(&other_, 6, kPoolSize), kFailed);
  EXPECT_EQ(Entries(), expected);
  EXPECT_EQ(qrvlx::Chan(6)->VoiceDevice, 0);

  // A new VOX for a trunk that holds one gives the old one back first.
  ASSERT_EQ(dialogic::SC_AssignVox(&owner_, 5, 7), 7);
  expected[kPoolSize - 1] = -1;
  expected[6] = 5;
  EXPECT_EQ(Entries(), expected);
  EXPECT_EQ(StatusWord(5, "from"), "dxxxB2C3");

  ASSERT_EQ(dialogic::SC_UnassignVox(&owner_, 5), 0);
  EXPECT_EQ(Entries(), std::vector<std::int32_t>(kPoolSize, -1));
  EXPECT_EQ(qrvlx::Chan(5)->VoiceDevice, 0);
  EXPECT_EQ(qrvlx::Chan(5)->VoxIndex, -1);
  EXPECT_EQ(dialogic::SC_UnassignVox(&owner_, 5), kFailed);

  qrvlx::SetVoxPoolEntries({});
  EXPECT_EQ(dialogic::SC_AssignVox(&owner_, 5, -1), kFailed);
  EXPECT_EQ(dialogic::SC_UnassignVox(&owner_, 5), 0);
}

// Takes VOX args[1] for line args[0] in a process of its own, reports the result on
// descriptor args[2] and waits to be killed.
QRVLX_CHILD(pool_holder) {
  WriteBoardSet();
  StartLines();
  MapTrunks();
  g_Control.AutoRoute = 0;
  auto pool = MapPool();
  if (!pool) return 2;
  const int line = std::stoi(args.at(0));
  Owner owner;
  if (AssignLine(owner, line) != 0) return 3;
  const qrvlx::Status got = dialogic::SC_AssignVox(&owner, line, std::stol(args.at(1)));
  const int report = std::stoi(args.at(2));
  if (write(report, &got, sizeof got) != sizeof got) return 4;
  close(report);
  for (;;) pause();
}

TEST_F(ScPool, AVoxHeldByAnotherProcessIsRefusedUntilThatProcessDies) {
  ASSERT_EQ(AssignLine(owner_, 5), 0u);
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t child = testing_support::SpawnChild("pool_holder", {"6", "3", std::to_string(report[1])});
  close(report[1]);
  qrvlx::Status held = 0;
  ASSERT_EQ(read(report[0], &held, sizeof held), static_cast<ssize_t>(sizeof held));
  close(report[0]);
  ASSERT_EQ(held, 3);
  EXPECT_EQ(Entries()[2], 6);

  EXPECT_EQ(dialogic::SC_AssignVox(&owner_, 5, 3), kFailed);
  EXPECT_EQ(Entries()[2], 6);

  // Killed without giving it back: the entry is reclaimed by the next pool operation.
  ASSERT_EQ(kill(child, SIGKILL), 0);
  EXPECT_EQ(testing_support::WaitChild(child), 128 + SIGKILL);
  EXPECT_EQ(dialogic::SC_AssignVox(&owner_, 5, 3), 3);
  EXPECT_EQ(Entries()[2], 5);
}

}  // namespace
}  // namespace dialogic_test

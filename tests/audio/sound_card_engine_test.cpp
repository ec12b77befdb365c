// The sound-card engine on real wave devices: the file driver (every stream a file
// under the machine root's wave folder, with wave.log) and the null and none
// drivers; a window on the test's thread hands the device notifications to the
// engine as a control's window does.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "audio/adpcm.h"
#include "audio/dtmf_tones.h"
#include "audio/sound_card.h"
#include "common/log.h"
#include "common/readprof.h"
#include "tests/channels/fake_owner.h"
#include "tests/platform/wave/wave_fixture.h"
#include "tests/support/wave_bytes.h"

namespace audio {
namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;


void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The data chunk of a WAVE file.
Bytes Data(const fs::path& path) {
  const Bytes file = wave_test::ReadBytes(path);
  size_t pos = 12;
  while (pos + 8 <= file.size()) {
    const uint32_t size = wave_test::Le32(file, pos + 4);
    if (std::equal(file.begin() + static_cast<long>(pos), file.begin() + static_cast<long>(pos) + 4, "data"))
      return Bytes(file.begin() + static_cast<long>(pos) + 8,
                   file.begin() + static_cast<long>(std::min<size_t>(file.size(), pos + 8 + size)));
    pos += 8 + size + (size & 1);
  }
  return {};
}

// How many of the process's descriptors name the file. Counting only the file's own
// keeps the check exact while other threads open and close descriptors of their own.
int OpenDescriptorsOf(const fs::path& file) {
  const fs::path target = fs::canonical(file);
  int n = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (fs::read_symlink(entry.path(), ec) == target) ++n;
  }
  return n;
}

class SoundCardEngine : public ::testing::Test {
 protected:
  void Start(const std::string& audio, const std::string& scale = "1000000") {
    machine_.emplace(audio.empty() ? std::nullopt : std::optional<std::string>(audio), scale);
    window_ = platform::CreateWindow("SoundCardTest", "", [this](platform::HWND, platform::UINT m, platform::WPARAM w,
                                                                 platform::LPARAM l) -> platform::LRESULT {
      if (m == kNested && nested_) nested_();
      if (m == platform::MM_WOM_DONE && onDone_) onDone_();
      (void)WaveDeviceMessage(m, w, l);
      return 0;
    });
    owner_.window = window_;
    ASSERT_EQ(WaveInit(), 0u);
  }
  void SetUp() override {}
  void TearDown() override {
    WaveShutdown();
    WaveSetVolume(0);
    WaveSetSpeed(0);
    if (window_ != 0) platform::DestroyWindow(window_);
  }

  fs::path Wave() const { return machine_->wave(); }
  // The n-th stream played (from 0); the file driver numbers them from 1.
  static std::string OutName(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "out/%04d.wav", n + 1);
    return name;
  }
  fs::path Out(int n) const { return Wave() / OutName(n); }
  std::vector<std::string> WaveLog() const { return wave_test::ReadLines(Wave() / "wave.log"); }
  fs::path Temp(const std::string& name) const { return machine_->root() / name; }
  // A file opened for reading (closed by the test).
  int OpenRead(const fs::path& path) { return open(path.c_str(), O_RDONLY | O_CLOEXEC); }
  unsigned LastError() const { return owner_.errors.empty() ? 0 : owner_.errors.back().first; }
  std::string LastText() const { return owner_.errors.empty() ? "" : owner_.errors.back().second; }

  static constexpr platform::UINT kNested = 0x8123;
  std::optional<wave_test::WaveMachine> machine_;
  platform::HWND window_ = 0;
  qrvlx::testing::FakeOwner owner_;
  std::function<void()> nested_;
  std::function<void()> onDone_;
};

// Everything the engine writes to the log while it lives.
class LogLines {
 public:
  LogLines() {
    lines_ = {};
    SetDebugOutputSink([](const char* text) { lines_.emplace_back(text); });
  }
  ~LogLines() { SetDebugOutputSink(nullptr); }
  LogLines(const LogLines&) = delete;
  LogLines& operator=(const LogLines&) = delete;
  int Count(const std::string& text) const {
    int n = 0;
    for (const std::string& line : lines_) n += line == text;
    return n;
  }
  bool Has(const std::string& text) const { return Count(text) > 0; }

 private:
  static inline std::vector<std::string> lines_;  // the sink is called on the engine's thread only
};

TEST_F(SoundCardEngine, RegionsOfOneFilePlayAsTheWholeFile) {
  Start("file");
  const Bytes adpcm = testing_support::Noise(12345, 3);
  WriteFile(Temp("a.vox"), adpcm);
  const int fd = OpenRead(Temp("a.vox"));
  Bytes whole(adpcm.size() * 2);
  AdpcmState state;
  AdpcmDecode(state, adpcm, whole.data());

  const VoxRegion three[] = {{fd, 0, 4000}, {fd, 4000, 4001}, {fd, 8001, 4344}};
  EXPECT_EQ(WavePlayVoxList(&owner_, three, 0, WaveOutDeviceForRate(6000)), 0u);
  EXPECT_EQ(Data(Out(0)), whole);

  std::vector<VoxRegion> many(33, VoxRegion{fd, 0, 10});
  EXPECT_EQ(WavePlayVoxList(&owner_, many, 0, WaveOutDeviceForRate(6000)), kErrWaveListTooLong);
  EXPECT_EQ(LastText(), "WavePlayVoxList: List too long 33");
  EXPECT_FALSE(fs::exists(Out(1)));
  close(fd);
}

TEST_F(SoundCardEngine, DtmfPlaysTheDigitsOfTheText) {
  Start("file");
  const struct {
    const char* text;
    std::string tonesOf;
  } cases[] = {{"1#", "1#"}, {"1-2", "12"}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(WavePlayDtmf(&owner_, c.text), 0u);
    ToneGenerator expected(DtmfToneList(c.tonesOf));
    Bytes want(10000);
    want.resize(expected.Fill(want));
    EXPECT_EQ(Data(Out(n++)), want);
  }
  // A text without digits plays nothing.
  EXPECT_EQ(WavePlayDtmf(&owner_, "-x-"), 0u);
  EXPECT_FALSE(fs::exists(Out(n)));
}

TEST_F(SoundCardEngine, ToneListsAreCheckedBeforeAnythingPlays) {
  Start("file");
  const struct {
    const char* name;
    std::vector<Tone> tones;
    unsigned error;
  } cases[] = {
      {"4001 Hz", {{4001, 0, 8, 0, 100}}, kErrBadToneList},
      {"negative frequency", {{-5, 0, 8, 0, 100}}, kErrBadToneList},
      {"silence with any values", {{0, 9999, 99, -3, 100}, {400, 0, 8, 0, 100}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    owner_.errors.clear();
    EXPECT_EQ(WavePlayTones(&owner_, c.tones, WaveOutDeviceForRate(8000)), c.error);
    if (c.error != 0) {
      EXPECT_EQ(LastText(), "WavePlayTones: Bad tone list");
    }
  }
  EXPECT_EQ(Data(Out(0)).size(), 200u * 8);
  EXPECT_FALSE(fs::exists(Out(1)));
}

TEST_F(SoundCardEngine, SpeedAndVolumeReachTheDevice) {
  // A slow clock, so that the real time a loaded machine takes to open and close a
  // stream stays small against the tone's own seconds.
  Start("file", "10");
  const Tone tone{400, 0, 8, 0, 2000};
  const struct {
    int speed;
    const char* rate;
  } cases[] = {{-10, "0x2000"}, {0, "0x10000"}, {10, "0xA0000"}};
  std::vector<long long> lasted;
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    WaveSetSpeed(c.speed);
    ASSERT_EQ(WavePlayTones(&owner_, {&tone, 1}, WaveOutDeviceForRate(8000)), 0u);
    const std::string name = OutName(n++);
    EXPECT_TRUE(wave_test::LoggedAt(Wave() / "wave.log", std::string("rate ") + name + " " + c.rate).has_value());
    const auto opened = wave_test::LoggedAt(Wave() / "wave.log", std::string("open ") + name);
    const auto closed = wave_test::LoggedAt(Wave() / "wave.log", std::string("close ") + name);
    ASSERT_TRUE(opened && closed);
    lasted.push_back(*closed - *opened);
  }
  // Two seconds of tone last at least sixteen at one eighth of the speed; the
  // simulated clock also runs while the stream opens and closes, so only the order
  // of the others is certain.
  EXPECT_GE(lasted[0], 16000);
  EXPECT_GE(lasted[1], 2000);
  EXPECT_LT(lasted[1], lasted[0] / 2);
  EXPECT_LT(lasted[2], lasted[1]);

  WaveSetSpeed(0);
  WaveSetVolume(-10);
  ASSERT_EQ(WavePlayTones(&owner_, {&tone, 1}, WaveOutDeviceForRate(8000)), 0u);
  EXPECT_TRUE(wave_test::LoggedAt(Wave() / "wave.log", "volume " + OutName(3) + " 0x0").has_value());
}

TEST_F(SoundCardEngine, RecordsStopAtTheirLimit) {
  Start("file");
  fs::create_directories(Wave() / "in");
  WriteFile(Wave() / "in" / "a.wav", wave_test::WavFile(wave_test::Pcm(8000), testing_support::Noise(80000, 5)));
  // Five seconds of ADPCM at 6000 Hz: 30000 samples, two to a byte.
  const int vox = open(Temp("r.vox").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  EXPECT_EQ(WaveRecordVox(&owner_, vox, 0, 5, WaveInDeviceForRate(6000)), 0u);
  close(vox);
  EXPECT_EQ(fs::file_size(Temp("r.vox")), 15000u);
  // Five seconds of mu-law at 8000 Hz.
  EXPECT_EQ(WaveRecordWave(&owner_, Temp("r.wav").c_str(), 5, WaveInDeviceForRate(8000), 7, 8000), 0u);
  EXPECT_EQ(Data(Temp("r.wav")).size(), 40000u);
  // Maximum 0 records nothing and creates no file.
  EXPECT_EQ(WaveRecordWave(&owner_, Temp("none.wav").c_str(), 0, WaveInDeviceForRate(8000), 7, 8000), 0u);
  EXPECT_FALSE(fs::exists(Temp("none.wav")));
  EXPECT_TRUE(owner_.errors.empty());
}

TEST_F(SoundCardEngine, APlayDuringARecordIsRefusedAndItsFileClosed) {
  Start("null");
  WriteFile(Temp("p.wav"), wave_test::WavFile(wave_test::Pcm(8000), testing_support::Noise(8000, 1)));
  int openAfter = -1;
  unsigned refused = 0;
  nested_ = [&] {
    refused = WavePlayWave(&owner_, Temp("p.wav").c_str());
    openAfter = OpenDescriptorsOf(Temp("p.wav"));
    WaveStop();  // ends the record from inside its own message loop
  };
  ASSERT_TRUE(platform::PostMessage(window_, kNested, 0, 0));
  EXPECT_EQ(WaveRecordWave(&owner_, Temp("r.wav").c_str(), 30, WaveInDeviceForRate(8000), 1, 8000), 0u);
  EXPECT_EQ(refused, kErrWaveBusy);
  EXPECT_EQ(LastText(), "WAVE device busy");
  EXPECT_EQ(openAfter, 0);
  EXPECT_FALSE(WaveBusy());
  // The recording stopped early is still a whole WAVE file.
  EXPECT_EQ(fs::file_size(Temp("r.wav")), 44 + Data(Temp("r.wav")).size());
}

TEST_F(SoundCardEngine, DeviceFailuresAndBadFiles) {
  Start("none");
  const Tone tone{400, 0, 8, 0, 100};
  EXPECT_EQ(WavePlayTones(&owner_, {&tone, 1}, WaveOutDeviceForRate(8000)), kErrWaveOutOpen);
  EXPECT_TRUE(LastText().starts_with("waveOutOpen Error=")) << LastText();
  EXPECT_EQ(WaveRecordWave(&owner_, Temp("r.wav").c_str(), 5, WaveInDeviceForRate(8000), 1, 8000),
            kErrWaveInOpen);
  EXPECT_TRUE(LastText().starts_with("waveInOpen Error=")) << LastText();
  EXPECT_FALSE(WaveBusy());
}

TEST_F(SoundCardEngine, BadWaveFilesFailAndTheNextPlayRuns) {
  Start("file");
  const Bytes good = wave_test::WavFile(wave_test::Pcm(8000), testing_support::Noise(3000, 9));
  Bytes noData = good;
  noData.resize(36);
  noData[4] = 28;
  Bytes shortFmt = good;
  shortFmt.resize(30);  // the fmt chunk says 16 bytes, the file holds 10
  Bytes unknownTag = good;
  unknownTag[20] = 0x55;
  const struct {
    const char* name;
    Bytes file;
    unsigned error;
    const char* text;
  } cases[] = {
      {"no data chunk", noData, 20092, "mmDescend(data)="},
      {"short fmt chunk", shortFmt, 20092, "mmRead(fmt,"},
      {"not a WAVE file", testing_support::Noise(100, 2), 20092, "mmDescend(RIFF/WAVE)="},
      {"unknown tag", unknownTag, kErrWaveOutOpen, "waveOutOpen Error=32 Unsupported wave format."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(Temp("bad.wav"), c.file);
    EXPECT_EQ(WavePlayWave(&owner_, Temp("bad.wav").c_str()), c.error);
    EXPECT_TRUE(LastText().starts_with(c.text)) << LastText();
    EXPECT_EQ(OpenDescriptorsOf(Temp("bad.wav")), 0);
    WriteFile(Temp("good.wav"), good);
    EXPECT_EQ(WavePlayWave(&owner_, Temp("good.wav").c_str()), 0u);
  }
  EXPECT_EQ(Data(Out(3)), Data(Temp("good.wav")));
}

TEST_F(SoundCardEngine, AStopInsideANotificationIsHarmless) {
  Start("file");
  LogLines log;
  const Tone tone{400, 0, 8, 0, 5000};
  int stops = 0;
  onDone_ = [&] {
    ++stops;
    WaveStop();
  };
  EXPECT_EQ(WavePlayTones(&owner_, {&tone, 1}, WaveOutDeviceForRate(8000)), 0u);
  EXPECT_GE(stops, 2);
  EXPECT_TRUE(log.Has("Quorvl:WaveStop() Busy.\n"));
  EXPECT_FALSE(WaveBusy());
  // The stream ended early and the engine plays again.
  EXPECT_LT(Data(Out(0)).size(), 40000u);
  onDone_ = nullptr;
  EXPECT_EQ(WavePlayTones(&owner_, {&tone, 1}, WaveOutDeviceForRate(8000)), 0u);
  EXPECT_EQ(Data(Out(1)).size(), 40000u);
  EXPECT_EQ(log.Count("Quorvl:WaveStop() Start\n"), log.Count("Quorvl:WaveStop() Done.\n"));
}

TEST_F(SoundCardEngine, StartUpLinesNameTheDevices) {
  const int logStartup = ::g_Control.LogStartup;
  ::g_Control.LogStartup = 1;
  const struct {
    const char* audio;
    std::vector<std::string> lines;
  } cases[] = {
      {"none", {"WAVE support: No wave devices installed.\n"}},
      {"no-such-driver", {"WAVE support: No wave devices installed.\n"}},
      {"null",
       {"WAVE support: 1 Wave devices installed.\n", "  6K Input on DeviceID=-1\n", "  6K Output on DeviceID=-1\n",
        "  8K Input on DeviceID=-1\n", "  8K Output on DeviceID=-1\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.audio);
    LogLines log;
    Start(c.audio);
    for (const std::string& line : c.lines) EXPECT_TRUE(log.Has(line)) << line;
    WaveShutdown();
    platform::DestroyWindow(window_);
    window_ = 0;
  }
  ::g_Control.LogStartup = logStartup;
}

TEST_F(SoundCardEngine, AnUnwritableFolderEndsThePlayWithItsError) {
  // A folder below a plain file can never be created, whoever runs the test.
  testing_support::TempDir dir;
  std::ofstream(dir.path() / "plain") << "x";
  Start("file:" + (dir.path() / "plain" / "wave").string());
  const Tone tone{400, 0, 8, 0, 1000};
  EXPECT_EQ(WavePlayTones(&owner_, {&tone, 1}, WaveOutDeviceForRate(8000)), kErrWaveOutOpen);
  EXPECT_TRUE(LastText().starts_with("waveOutOpen Error=")) << LastText();
  EXPECT_FALSE(WaveBusy());
}

}  // namespace
}  // namespace audio

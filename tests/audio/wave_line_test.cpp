// The "Wave" table's audio operations on the sound-card engine, called as the line
// control calls them: the line check (line 1, or line 0 for the sound card's
// holder), the busy mark, stop tones, the record beep and tone cadences.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "audio/sound_card.h"
#include "audio/wave_line.h"
#include "channels/dxapi.h"
#include "channels/voice_clock.h"
#include "tests/channels/fake_owner.h"
#include "tests/platform/wave/wave_fixture.h"

namespace audio {
namespace {

namespace fs = std::filesystem;

// ProvideWaveOperations takes a plain function with no context, so the fixture's holder is reached
// through this global. SetUp sets it before WaveInit and TearDown clears it.
qrvlx::testing::FakeOwner* g_holder = nullptr;
qrvlx::LineOwner* Holder() { return g_holder; }

// A line clock that moves 50 ms each time it is read.
long long g_now = 0;
long long SteppingClock() { return g_now += 50; }

// Skips the 44-byte header of a canonical PCM WAVE file. A file shorter than that counts as 0
// bytes rather than wrapping the unsigned size.
std::size_t DataSize(const fs::path& path) {
  const auto bytes = wave_test::ReadBytes(path);
  return bytes.size() >= 44 ? bytes.size() - 44 : 0;
}

// Each test gets a fresh wave machine, a window whose procedure feeds device messages to
// WaveDeviceMessage, two owners on that window (holder_ as the sound card's holder, other_ as any
// other control) and an initialised Wave table.
class WaveLineOps : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_.emplace("file", "1000000");
    window_ = platform::CreateWindow("WaveLineTest", "", [this](platform::HWND, platform::UINT m, platform::WPARAM w,
                                                                platform::LPARAM l) -> platform::LRESULT {
      // Runs the nested_ hook when the kNested message arrives. This lets a test start a second
      // operation while the first one is still dispatching messages.
      if (m == kNested && nested_) nested_();
      (void)WaveDeviceMessage(m, w, l);
      return 0;
    });
    holder_.window = window_;
    other_.window = window_;
    g_holder = &holder_;
    // The holder lookup has to be provided before WaveInit, which must return 0 for the test to go
    // on.
    ProvideWaveOperations(&Holder);
    ASSERT_EQ(WaveInit(), 0u);
  }
  // Audio is shut down before the tables, clock and line state are reset. The line state is
  // cleared so that a digit queue set by one test does not stop a play in the next.
  void TearDown() override {
    WaveShutdown();
    qrvlx::ResetDxApiTables();
    qrvlx::SetVoiceClock(nullptr);
    WaveLine() = WaveLineState{};
    platform::DestroyWindow(window_);
    g_holder = nullptr;
  }
  const qrvlx::DxApi& Api() const { return qrvlx::GetDxApiTable(qrvlx::kWaveApiName); }
  // Output streams are numbered from 1 with four digits: Out(0) is out/0001.wav and Out(3) is
  // out/0004.wav.
  fs::path Out(int n) const {
    char name[32];
    std::snprintf(name, sizeof name, "out/%04d.wav", n + 1);
    return machine_->wave() / name;
  }
  // Returns the code of the newest recorded error, or 0 when none was recorded.
  static unsigned Last(const qrvlx::testing::FakeOwner& o) { return o.errors.empty() ? 0 : o.errors.back().first; }

  static constexpr platform::UINT kNested = 0x8124;
  std::optional<wave_test::WaveMachine> machine_;
  platform::HWND window_ = 0;
  qrvlx::testing::FakeOwner holder_, other_;
  std::function<void()> nested_;
};

TEST_F(WaveLineOps, TheLineCheckLetsLineOneAndTheSoundCardsHolderThrough) {
  const struct {
    const char* name;
    bool holder;
    int line;
    unsigned error;
  } cases[] = {
      {"line 1", false, 1, 0},
      {"the holder on line 0", true, 0, 0},
      {"another control on line 0", false, 0, kErrDialetteLine},
      {"line 2", true, 2, kErrDialetteLine},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qrvlx::testing::FakeOwner& owner = c.holder ? holder_ : other_;
    owner.errors.clear();
    EXPECT_EQ(Api().PlayTone(&owner, c.line, -10, 0, 440, 0, 0, 0, 0, 1, 0, ""), c.error);
    // MFEnable applies the same line check as PlayTone.
    EXPECT_EQ(Api().MFEnable(&owner, c.line), c.error);
    if (c.error != 0) {
      EXPECT_EQ(owner.errors.back().second, "Cannot use PhoneLine " + std::to_string(c.line) + " when Dialette active");
    }
  }
  EXPECT_EQ(Api().HasSpeedVolume(&holder_, 0), 1);
  EXPECT_EQ(Api().GetHandle(&holder_, 0, 22), static_cast<long>(static_cast<int>(WaveOutDeviceForRate(6000))));
  EXPECT_EQ(Api().GetHandle(&holder_, 0, 5), -1);
  EXPECT_EQ(Api().GetHandle(&other_, 7, 22), -1);
  EXPECT_EQ(Last(other_), 20061u);
}

// The posted kNested message can only be dispatched while the holder's tone is running, so
// other_'s nested PlayTone meets the busy mark and gets kErrDialetteBusy.
TEST_F(WaveLineOps, AnOperationWhileAnotherRunsFindsTheChannelBusy) {
  qrvlx::Status nested = 0;
  nested_ = [&] { nested = Api().PlayTone(&other_, 1, -10, 0, 440, 0, 0, 0, 0, 1, 0, ""); };
  ASSERT_TRUE(platform::PostMessage(window_, kNested, 0, 0));
  EXPECT_EQ(Api().PlayTone(&holder_, 0, -10, 0, 440, 0, 0, 0, 0, 1, 0, ""), 0);
  EXPECT_EQ(nested, kErrDialetteBusy);
  EXPECT_EQ(other_.errors.back().second, "Dialette: simulated D/xx channel is busy");
  // The mark is freed: the next operation runs.
  EXPECT_EQ(Api().PlayTone(&other_, 1, -10, 0, 440, 0, 0, 0, 0, 1, 0, ""), 0);
}

// Each bound has its own error code, 20049 to 20056. Amp2 is only checked when Freq2 is non-zero,
// so amp2 99 with freq2 0 is accepted.
TEST_F(WaveLineOps, ToneArgumentsAndCadences) {
  const struct {
    const char* name;
    int amp1, amp2, freq1, freq2;
    unsigned error;
    const char* text;
  } cases[] = {
      {"amp1 low", -41, 0, 440, 0, 20049, "Amp1=-41, min value is -40"},
      {"amp1 high", 1, 0, 440, 0, 20050, "Amp1=1, max value is 0"},
      {"freq1 low", -10, 0, 199, 0, 20051, "Freq1=199, min value is 200"},
      {"freq1 high", -10, 0, 4001, 0, 20052, "Freq1=4001, max value is 4000"},
      {"amp2 low", -10, -41, 440, 620, 20053, "Amp2=-41, min value is -40"},
      {"amp2 high", -10, 3, 440, 620, 20054, "Amp2=3, max value is 0"},
      {"freq2 low", -10, -10, 440, 100, 20055, "Freq2=100, min value is 200"},
      {"freq2 high", -10, -10, 440, 5000, 20056, "Freq2=5000, max value is 4000"},
      {"amp2 unchecked without freq2", -10, 99, 440, 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    other_.errors.clear();
    EXPECT_EQ(Api().PlayTone(&other_, 1, c.amp1, c.amp2, c.freq1, c.freq2, 0, 0, 0, 0, 0, ""), c.error);
    if (c.error != 0) {
      EXPECT_EQ(other_.errors.back().second, c.text);
    }
  }
  // Repeat is 2 while OnTime is 0, which is refused with 20058.
  EXPECT_EQ(Api().PlayTone(&other_, 1, -10, 0, 440, 0, 0, 0, 2, 0, 0, ""), 20058);
  EXPECT_EQ(other_.errors.back().second, "If Repeat > 0 must have OnTime > 0");

  // The accepted tone above lasted 0 seconds: its stream opened and got no data.
  EXPECT_EQ(DataSize(Out(0)), 0u);

  // Three times 300 ms on with 200 ms off, the off times on the line clock.
  qrvlx::SetVoiceClock(&SteppingClock);
  // OnTime 3 and OffTime 2 are in 100 ms steps, with Repeat 3. Each on-time writes its own stream,
  // Out(1) to Out(3); 2400 bytes is 300 ms at 8000 bytes per second. No fourth stream is opened.
  EXPECT_EQ(Api().PlayTone(&other_, 1, -10, -10, 350, 440, 3, 2, 3, 0, 0, ""), 0);
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(DataSize(Out(n)), 2400u) << n;
  EXPECT_FALSE(fs::exists(Out(4)));
}

TEST_F(WaveLineOps, AQueuedStopToneEndsThePlayBeforeItStarts) {
  const fs::path vox = machine_->root() / "a.vox";
  // 3000 bytes of VOX data to play in each case.
  std::ofstream(vox) << std::string(3000, '\x11');
  const int fd = open(vox.c_str(), O_RDONLY | O_CLOEXEC);
  const struct {
    const char* name;
    const char* queue;
    int select;
    const char* tones;
    bool stopped;
  } cases[] = {
      {"no stop tones", "5", 0, "", false},
      {"any digit", "5", 1, "", true},
      {"the queued digit", "5", 2, "#5", true},
      {"lower case is upper-cased", "A", 2, "a", true},
      {"other digits", "5", 2, "123", false},
      {"nothing queued", "", 1, "", false},
  };
  int played = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A digit is queued directly on the line state, as if it had been detected before the play.
    WaveLine().digitQueue = c.queue;
    // Rewinds the shared descriptor so every case plays the file from its start.
    lseek(fd, 0, SEEK_SET);
    // select 0 means no stop tones, 1 means any digit and 2 means only the digits listed in tones,
    // compared case-insensitively.
    EXPECT_EQ(Api().PlayFile(&other_, 1, fd, 0, c.select, c.tones, 0), 0);
    EXPECT_EQ(Api().PlayStoppedByDigit(&other_, 1), c.stopped ? 1 : 0);
    EXPECT_EQ(Api().PlayReachedEnd(&other_, 1), c.stopped ? 0 : 1);
    if (!c.stopped) ++played;
    // Only plays that were not stopped open an output stream, so played counts the streams written
    // so far.
    EXPECT_EQ(fs::exists(Out(played - 1)), played > 0);
    EXPECT_FALSE(fs::exists(Out(played)));
  }
  close(fd);
}

TEST_F(WaveLineOps, RecordsBeginWithTheBeep) {
  const struct {
    int beep;
    std::size_t beepBytes;  // 900 Hz at 8000 samples per second
  } cases[] = {{0, 0}, {1, 3200}, {3, 16000}};
  // Beep streams take the next output numbers in order; beep 0 opens none, so out advances only
  // for real beeps.
  int out = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.beep);
    const fs::path file = machine_->root() / ("r" + std::to_string(c.beep) + ".wav");
    EXPECT_EQ(Api().RecordWave(&other_, 1, c.beep, 1, 0, -1, file.c_str(), 5, 0, "", 1), 0);
    if (c.beepBytes != 0) {
      EXPECT_EQ(DataSize(Out(out++)), c.beepBytes);
    }
    // Type 5: PCM at 8000 Hz for one second.
    EXPECT_EQ(DataSize(file), 8000u);
  }
  // Type 7 (PCM at 22000 Hz) has no back-end record spec, so the record is refused with 20999.
  EXPECT_EQ(Api().RecordWave(&other_, 1, 0, 1, 0, -1, (machine_->root() / "bad.wav").c_str(), 7, 0, "", 1), 20999);
}

}  // namespace
}  // namespace audio

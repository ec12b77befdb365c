// The wave calls' results, reset and close, device numbering over drivers, and the
// choice of sound-card driver.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <thread>

#include "platform/kernel/debug_output.h"
#include "platform/wave/wave_driver.h"
#include "tests/platform/wave/wave_fixture.h"

namespace wave_test {
namespace {

// Tests of the wave service's own rules: the result of each call for good and bad arguments, reset
// handing back queued buffers, device numbering across registered drivers, the mapper converting
// to a format a driver takes, the choice of sound-card driver from QRVLX_AUDIO, and two threads
// closing one handle. EightKDriver is registered beside the sound card's driver; it accepts a
// single format, and its streams keep whatever bytes Play is given so the test can read them back.
// Buffer pairs a byte vector, filled with 0x80 unless told otherwise, with a WAVEHDR pointing into
// it.
struct Buffer {
  explicit Buffer(std::size_t n, std::uint8_t fill = 0x80) : bytes(n, fill) {
    header.lpData = reinterpret_cast<char*>(bytes.data());
    header.dwBufferLength = static_cast<DWORD>(n);
  }
  std::vector<std::uint8_t> bytes;
  WAVEHDR header;
};

// At scale 1 a buffer of 80000 bytes at 8000 bytes a second stays queued for ten
// seconds: long enough that every call below finds it still there.
constexpr std::size_t kLongBuffer = 80000;

TEST(WaveService, CallResults) {
  // The null driver at scale 1 keeps the long buffer queued while every case runs.
  WaveMachine machine("null", "1");
  Listener listener;
  const WAVEFORMATEX format = Pcm(8000);
  WAVEFORMATEX unknown_tag = format;
  unknown_tag.wFormatTag = 0x55;
  WAVEFORMATEX bad_align = format;
  // 8-bit mono PCM needs an nBlockAlign of 1, so 2 is wrong.
  bad_align.nBlockAlign = 2;
  // 22000 Hz is a rate device 0 lacks; only the mapped query accepts it.
  const WAVEFORMATEX odd_rate = Pcm(22000);
  HWAVEOUT out = nullptr;
  ASSERT_EQ(waveOutOpen(&out, WAVE_MAPPER, &format, listener.hwnd(), 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
  Buffer queued(kLongBuffer);
  // unprepared is never prepared; spare is used for the short-size prepare and as the target of a
  // bogus handle.
  Buffer unprepared(100);
  Buffer spare(100);
  ASSERT_EQ(waveOutPrepareHeader(out, &queued.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutWrite(out, &queued.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  // An address no open ever returned, which the service must reject as a handle.
  auto* stranger = reinterpret_cast<HWAVEOUT>(&spare);
  HWAVEOUT scratch = nullptr;
  WAVEOUTCAPS caps;
  DWORD volume = 0;

  // Each case names what it checks, makes one call, and gives the result that call must return.
  struct Case {
    const char* what;
    std::function<MMRESULT()> call;
    MMRESULT expected;
  };
  // Order matters here: the last case reads back the volume set by the one before it, and queued
  // stays queued throughout for the still-playing cases.
  const Case cases[] = {
      {"device id past the last", [&] { return waveOutOpen(&scratch, 1, &format, 0, 0, CALLBACK_NULL); },
       MMSYSERR_BADDEVICEID},
      {"no format", [&] { return waveOutOpen(&scratch, 0, nullptr, 0, 0, CALLBACK_NULL); }, MMSYSERR_INVALPARAM},
      {"no handle", [&] { return waveOutOpen(nullptr, 0, &format, 0, 0, CALLBACK_NULL); }, MMSYSERR_INVALPARAM},
      {"unknown tag", [&] { return waveOutOpen(&scratch, WAVE_MAPPER, &unknown_tag, 0, 0, CALLBACK_NULL); },
       WAVERR_BADFORMAT},
      {"PCM with a wrong block alignment",
       [&] { return waveOutOpen(&scratch, WAVE_MAPPER, &bad_align, 0, 0, CALLBACK_NULL); }, WAVERR_BADFORMAT},
      {"a rate the device lacks, unmapped", [&] { return waveOutOpen(&scratch, 0, &odd_rate, 0, 0, WAVE_FORMAT_QUERY); },
       WAVERR_BADFORMAT},
      {"the same rate, mapped",
       [&] { return waveOutOpen(&scratch, 0, &odd_rate, 0, 0, WAVE_FORMAT_QUERY | WAVE_MAPPED); }, MMSYSERR_NOERROR},
      {"a window that is not one", [&] { return waveOutOpen(&scratch, 0, &format, 12345, 0, CALLBACK_WINDOW); },
       MMSYSERR_INVALPARAM},
      {"a callback kind not offered", [&] { return waveOutOpen(&scratch, 0, &format, 0, 0, 0x00030000); },
       MMSYSERR_INVALFLAG},
      {"caps of a device past the last", [&] { return waveOutGetDevCaps(1, &caps, sizeof caps); },
       MMSYSERR_BADDEVICEID},
      {"caps without a record", [&] { return waveOutGetDevCaps(0, nullptr, sizeof caps); }, MMSYSERR_INVALPARAM},
      {"write to a handle never opened",
       [&] { return waveOutWrite(stranger, &spare.header, sizeof(WAVEHDR)); }, MMSYSERR_INVALHANDLE},
      {"reset of a handle never opened", [&] { return waveOutReset(stranger); }, MMSYSERR_INVALHANDLE},
      {"close of a handle never opened", [&] { return waveOutClose(stranger); }, MMSYSERR_INVALHANDLE},
      {"an output handle used for input",
       [&] { return waveInStart(reinterpret_cast<HWAVEIN>(out)); }, MMSYSERR_INVALHANDLE},
      {"write of an unprepared buffer", [&] { return waveOutWrite(out, &unprepared.header, sizeof(WAVEHDR)); },
       WAVERR_UNPREPARED},
      {"write of a buffer already queued", [&] { return waveOutWrite(out, &queued.header, sizeof(WAVEHDR)); },
       WAVERR_STILLPLAYING},
      {"unprepare of a queued buffer", [&] { return waveOutUnprepareHeader(out, &queued.header, sizeof(WAVEHDR)); },
       WAVERR_STILLPLAYING},
      {"prepare without a buffer", [&] { return waveOutPrepareHeader(out, nullptr, sizeof(WAVEHDR)); },
       MMSYSERR_INVALPARAM},
      {"prepare with a short size", [&] { return waveOutPrepareHeader(out, &spare.header, 8); }, MMSYSERR_INVALPARAM},
      {"close with a buffer queued", [&] { return waveOutClose(out); }, WAVERR_STILLPLAYING},
      {"playback rate 0", [&] { return waveOutSetPlaybackRate(out, 0); }, MMSYSERR_INVALPARAM},
      {"volume into nowhere", [&] { return waveOutGetVolume(out, nullptr); }, MMSYSERR_INVALPARAM},
      {"volume", [&] { return waveOutSetVolume(out, 0x12345678); }, MMSYSERR_NOERROR},
      {"volume read back", [&] { return waveOutGetVolume(out, &volume) == 0 && volume == 0x12345678 ? 0u : 1u; },
       MMSYSERR_NOERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(), c.expected);
  }
  // A WAVE_FORMAT_QUERY open only checks the format and hands out no handle.
  EXPECT_EQ(scratch, nullptr);  // no failed or query open handed out a handle

  // Reset hands queued back, so it can be unprepared and the stream closed.
  ASSERT_EQ(waveOutReset(out), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutUnprepareHeader(out, &queued.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
  // A second close finds the handle already gone.
  EXPECT_EQ(waveOutClose(out), MMSYSERR_INVALHANDLE);
  listener.WaitFor(MM_WOM_CLOSE);
}

TEST(WaveService, ResetReturnsEveryQueuedBufferAtOnce) {
  // Scale 1 keeps each ten-second buffer from finishing before the reset.
  WaveMachine machine("null", "1");
  Listener listener;
  for (bool input : {false, true}) {
    SCOPED_TRACE(input ? "input" : "output");
    // Cleared so each direction's notices are compared from its own open.
    listener.notices.clear();
    const WAVEFORMATEX format = Pcm(8000);
    std::vector<Buffer> buffers;
    for (int i = 0; i < 3; ++i) buffers.emplace_back(kLongBuffer, 0x11);
    HWAVEOUT out = nullptr;
    HWAVEIN in = nullptr;
    WPARAM handle = 0;
    if (input) {
      ASSERT_EQ(waveInOpen(&in, WAVE_MAPPER, &format, listener.hwnd(), 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
      for (Buffer& b : buffers) {
        ASSERT_EQ(waveInPrepareHeader(in, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveInAddBuffer(in, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
      }
      ASSERT_EQ(waveInStart(in), MMSYSERR_NOERROR);
      // Reset right after start, long before any buffer could fill.
      ASSERT_EQ(waveInReset(in), MMSYSERR_NOERROR);
      handle = reinterpret_cast<WPARAM>(in);
    } else {
      ASSERT_EQ(waveOutOpen(&out, WAVE_MAPPER, &format, listener.hwnd(), 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
      for (Buffer& b : buffers) {
        ASSERT_EQ(waveOutPrepareHeader(out, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(out, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
      }
      ASSERT_EQ(waveOutReset(out), MMSYSERR_NOERROR);
      handle = reinterpret_cast<WPARAM>(out);
    }
    for (Buffer& b : buffers) {
      // Done and still prepared, but no longer queued.
      EXPECT_EQ(b.header.dwFlags & (WHDR_DONE | WHDR_INQUEUE | WHDR_PREPARED), WHDR_DONE | WHDR_PREPARED);
      // Input: what was captured, which is less than the ten seconds the buffer holds.
      EXPECT_LT(b.header.dwBytesRecorded, kLongBuffer);
    }
    ASSERT_EQ(input ? waveInClose(in) : waveOutClose(out), MMSYSERR_NOERROR);
    listener.WaitFor(input ? MM_WIM_CLOSE : MM_WOM_CLOSE);
    const UINT done = input ? MM_WIM_DATA : MM_WOM_DONE;
    // Open, one notice per buffer in the order queued, then close.
    std::vector<Notice> expected = {{input ? MM_WIM_OPEN : MM_WOM_OPEN, handle, 0}};
    for (Buffer& b : buffers) expected.push_back({done, handle, reinterpret_cast<LPARAM>(&b.header)});
    expected.push_back({input ? MM_WIM_CLOSE : MM_WOM_CLOSE, handle, 0});
    EXPECT_EQ(listener.notices, expected);
  }
}

// A driver of one device of each direction that takes only 8-bit mono PCM at 8000 Hz
// and keeps what it plays.
class EightKDriver final : public WaveDriver {
 public:
  explicit EightKDriver(std::string name) : name_(std::move(name)) {}
  // One device in each direction, named as given.
  std::vector<WaveDeviceInfo> Devices(WaveDirection) const override { return {{name_, 1, WAVECAPS_VOLUME}}; }
  bool Accepts(WaveDirection, std::size_t, const WAVEFORMATEX& f) const override {
    // These are exactly the fields Pcm(8000) sets.
    return f.wFormatTag == WAVE_FORMAT_PCM && f.nChannels == 1 && f.wBitsPerSample == 8 && f.nSamplesPerSec == 8000 &&
           f.nBlockAlign == 1 && f.nAvgBytesPerSec == 8000;
  }
  // Opens never fail; each stream writes into this driver's played_.
  std::expected<std::unique_ptr<WaveDeviceStream>, MMRESULT> Open(WaveDirection, std::size_t, const WAVEFORMATEX&,
                                                                  WaveSimTime) override {
    return std::make_unique<Stream>(*this);
  }
  // Returns a copy taken under the lock, since Play may run on another thread.
  std::vector<std::uint8_t> played() {
    std::lock_guard lock(mutex_);
    return played_;
  }

 private:
  struct Stream final : WaveDeviceStream {
    explicit Stream(EightKDriver& d) : driver(d) {}
    std::expected<WaveSimTime, MMRESULT> Play(std::span<const std::uint8_t> bytes, DWORD, DWORD) override {
      std::lock_guard lock(driver.mutex_);
      // Appends under the driver's mutex and returns 0.
      driver.played_.insert(driver.played_.end(), bytes.begin(), bytes.end());
      return 0;
    }
    std::expected<WaveSimTime, MMRESULT> Capture(std::span<std::uint8_t> bytes) override {
      // Input is a constant level, 0xC0.
      std::fill(bytes.begin(), bytes.end(), 0xC0);
      return 0;
    }
    void Reset(WaveSimTime) override {}
    void VolumeChanged(DWORD, WaveSimTime) override {}
    void RateChanged(DWORD, WaveSimTime) override {}
    void Close(WaveSimTime) override {}
    // Streams hold a reference, so the driver must outlive them; the tests keep it in a
    // shared_ptr.
    EightKDriver& driver;
  };
  std::string name_;
  std::mutex mutex_;
  std::vector<std::uint8_t> played_;
};

std::string OutName(UINT id) {
  WAVEOUTCAPS caps;
  // "?" when the service refuses the id, so the comparison fails instead of reading an unfilled
  // record.
  if (waveOutGetDevCaps(id, &caps, sizeof caps) != MMSYSERR_NOERROR) return "?";
  return caps.szPname;
}

TEST(WaveService, DevicesAreNumberedInDriverOrder) {
  // The null driver's device is number 0.
  WaveMachine machine("null");
  // Registered drivers' devices follow the sound card's, in the order they were registered.
  const int first = RegisterWaveDriver(std::make_shared<EightKDriver>("dxxxB1C1 line device"));
  const int second = RegisterWaveDriver(std::make_shared<EightKDriver>("dxxxB1C2 line device"));
  EXPECT_EQ(waveOutGetNumDevs(), 3u);
  EXPECT_EQ(waveInGetNumDevs(), 3u);
  EXPECT_EQ(OutName(0), "Null Wave Out");
  EXPECT_EQ(OutName(1), "dxxxB1C1 line device");
  EXPECT_EQ(OutName(2), "dxxxB1C2 line device");
  // Removing the first moves the second down to number 1.
  UnregisterWaveDriver(first);
  EXPECT_EQ(OutName(1), "dxxxB1C2 line device");
  UnregisterWaveDriver(second);
  EXPECT_EQ(waveOutGetNumDevs(), 1u);
}

TEST(WaveService, MapperResamplesToWhatTheDeviceTakes) {
  // With "none" there are no sound-card devices, so "eight k" is device 0.
  WaveMachine machine("none");
  auto driver = std::make_shared<EightKDriver>("eight k");
  const int registration = RegisterWaveDriver(driver);
  Listener listener;
  const WAVEFORMATEX format = Pcm(11025);
  HWAVEOUT out = nullptr;
  // Asked directly, device 0 refuses 11025 Hz, which EightKDriver does not accept.
  EXPECT_EQ(waveOutOpen(&out, 0, &format, 0, 0, CALLBACK_NULL), WAVERR_BADFORMAT);
  // Through the mapper the same format opens, converted for the device.
  ASSERT_EQ(waveOutOpen(&out, WAVE_MAPPER, &format, listener.hwnd(), 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
  // One second at 11025 Hz at a constant level.
  Buffer steady(11025, 0xA0);
  ASSERT_EQ(waveOutPrepareHeader(out, &steady.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutWrite(out, &steady.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  listener.WaitFor(MM_WOM_DONE);
  ASSERT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
  listener.WaitFor(MM_WOM_CLOSE);
  UnregisterWaveDriver(registration);
  // One second at 11025 Hz is one second at 8000 Hz, a level stays that level.
  const auto played = driver->played();
  // 11025 samples become about 8000, with 2 allowed for rounding at the ends.
  EXPECT_NEAR(static_cast<double>(played.size()), 8000.0, 2.0);
  EXPECT_EQ(std::count(played.begin(), played.end(), 0xA0), static_cast<std::ptrdiff_t>(played.size()));
}

TEST(WaveService, ChoiceOfSoundCardDriver) {
  std::vector<std::string> debug;
  std::mutex debug_mutex;
  // Collects debug output; the previous sink is restored at the end.
  DebugOutputSink previous = SetDebugOutputSink([&](std::string_view text) {
    std::lock_guard lock(debug_mutex);
    debug.emplace_back(text);
  });
  // The QRVLX_AUDIO value (nullopt leaves it unset), the device count expected, the name of device
  // 0 (empty when either of two names may appear), and whether the value must be reported in debug
  // output.
  struct Case {
    std::optional<std::string> audio;
    UINT devices;
    std::string first_name;
    bool reported;
  };
  const Case cases[] = {
      {"none", 0, "", false},
      {"bogus", 0, "", true},
      {"null", 1, "Null Wave Out", false},
      {"file", 1, "File Wave Out", false},
      {"alsa:null", 1, "ALSA null", false},
      {"", 1, "", false},
      {std::nullopt, 1, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.audio.value_or("unset"));
    WaveMachine machine(c.audio);
    {
      std::lock_guard lock(debug_mutex);
      // Cleared after the variable is set and before the first wave call, so a report must come
      // from that call's choice of driver.
      debug.clear();
    }
    EXPECT_EQ(waveOutGetNumDevs(), c.devices);
    EXPECT_EQ(waveInGetNumDevs(), c.devices);
    const WAVEFORMATEX format = Pcm(8000);
    HWAVEOUT out = nullptr;
    if (c.devices == 0) {
      // With no devices the mapper finds no driver and id 0 is past the last.
      EXPECT_EQ(waveOutOpen(&out, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NODRIVER);
      EXPECT_EQ(waveOutOpen(&out, 0, &format, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
    } else if (!c.first_name.empty()) {
      EXPECT_EQ(OutName(0), c.first_name);
    } else {
      // Unset (or empty): ALSA when its default pcm opens on this machine, else files.
      EXPECT_TRUE(OutName(0) == "ALSA default" || OutName(0) == "File Wave Out") << OutName(0);
    }
    std::lock_guard lock(debug_mutex);
    const bool reported = std::any_of(debug.begin(), debug.end(), [&](const std::string& line) {
      // Reported means some debug line quotes the value exactly.
      return line.find("QRVLX_AUDIO=\"" + c.audio.value_or("") + "\"") != std::string::npos;
    });
    EXPECT_EQ(reported, c.reported);
  }
  SetDebugOutputSink(std::move(previous));
}

TEST(WaveService, TwoThreadsClosingOneHandleCloseItOnce) {
  WaveMachine machine("null");
  Listener listener;
  const WAVEFORMATEX format = Pcm(8000);
  // Twenty rounds give the two closes many chances to overlap.
  for (int round = 0; round < 20; ++round) {
    HWAVEOUT out = nullptr;
    ASSERT_EQ(waveOutOpen(&out, WAVE_MAPPER, &format, listener.hwnd(), 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
    MMRESULT other = 0;
    std::thread closer([&] { other = waveOutClose(out); });
    const MMRESULT here = waveOutClose(out);
    closer.join();
    // MMSYSERR_NOERROR is 0, so min and max check that exactly one close succeeded and the other
    // was refused.
    EXPECT_EQ(std::min(here, other), MMSYSERR_NOERROR);
    EXPECT_EQ(std::max(here, other), MMSYSERR_INVALHANDLE);
  }
  // Every round's single successful close sends exactly one MM_WOM_CLOSE.
  listener.WaitFor(MM_WOM_CLOSE, 20);
}

}  // namespace
}  // namespace wave_test

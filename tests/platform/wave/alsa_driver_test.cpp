// The ALSA driver without sound hardware: ALSA's "null" pcm, which takes anything and
// captures nothing, and its "file" pcm, which writes what it is given to a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <numeric>

#include "platform/kernel/debug_output.h"

#include "tests/platform/wave/wave_fixture.h"

namespace wave_test {
namespace {

namespace fs = std::filesystem;

// Pairs the bytes with a WAVEHDR that points at them. Moving a Buffer keeps the vector's storage,
// so lpData stays valid when a vector of Buffers grows.
struct Buffer {
  explicit Buffer(std::vector<std::uint8_t> data) : bytes(std::move(data)) {
    header.lpData = reinterpret_cast<char*>(bytes.data());
    header.dwBufferLength = static_cast<DWORD>(bytes.size());
  }
  std::vector<std::uint8_t> bytes;
  WAVEHDR header;
};

// Plays the buffers on device 0 at the volume and waits for the close.
void Play(Listener& listener, std::vector<Buffer>& buffers, DWORD volume) {
  const WAVEFORMATEX format = Pcm(8000);
  HWAVEOUT out = nullptr;
  ASSERT_EQ(waveOutOpen(&out, 0, &format, listener.hwnd(), 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutSetVolume(out, volume), MMSYSERR_NOERROR);
  // The headers are prepared only after the vector of Buffers has stopped growing, because each
  // header's own address is what the done notices carry.
  for (Buffer& b : buffers) {
    ASSERT_EQ(waveOutPrepareHeader(out, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(out, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  }
  // Waits for one MM_WOM_DONE per buffer.
  listener.WaitFor(MM_WOM_DONE, buffers.size());
  for (std::size_t i = 0; i < buffers.size(); ++i) {
    // The done notices follow one earlier notice and come in the order the buffers were written.
    EXPECT_EQ(listener.notices[i + 1].header, reinterpret_cast<LPARAM>(&buffers[i].header));
  }
  ASSERT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
  listener.WaitFor(MM_WOM_CLOSE);
}

std::vector<std::uint8_t> Ramp(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  // Bytes count up from 3 and wrap at 256, so the file can be checked byte by byte.
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{3});
  return bytes;
}

TEST(WaveAlsaDriver, NullPcmPlaysAndRecordsTheRequestedBytesOfSilence) {
  WaveMachine machine("alsa:null");
  Listener listener;
  std::vector<Buffer> played;
  played.emplace_back(Ramp(4000));
  played.emplace_back(Ramp(1200));
  // Full volume on both halves of the volume word.
  Play(listener, played, 0xFFFFFFFF);

  // Clears the playback notices, so the notices list starts fresh for recording.
  listener.notices.clear();
  const WAVEFORMATEX format = Pcm(8000);
  HWAVEIN in = nullptr;
  ASSERT_EQ(waveInOpen(&in, 0, &format, listener.hwnd(), 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
  std::vector<Buffer> recorded;
  // Filled with 0x33, so a result of all 0x80 shows that the driver wrote every byte.
  recorded.emplace_back(std::vector<std::uint8_t>(4000, 0x33));
  recorded.emplace_back(std::vector<std::uint8_t>(1000, 0x33));
  for (Buffer& b : recorded) {
    ASSERT_EQ(waveInPrepareHeader(in, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInAddBuffer(in, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  }
  ASSERT_EQ(waveInStart(in), MMSYSERR_NOERROR);
  listener.WaitFor(MM_WIM_DATA, 2);
  ASSERT_EQ(waveInClose(in), MMSYSERR_NOERROR);
  listener.WaitFor(MM_WIM_CLOSE);
  for (Buffer& b : recorded) {
    // Each buffer is filled completely.
    EXPECT_EQ(b.header.dwBytesRecorded, b.bytes.size());
    EXPECT_EQ(b.bytes, std::vector<std::uint8_t>(b.bytes.size(), 0x80));
  }
}

TEST(WaveAlsaDriver, FilePcmGetsTheBytesAtTheVolume) {
  struct Case {
    DWORD volume;
    bool silent;
  };
  // Full volume, the low word full with the high word zero, and zero volume. Only zero volume
  // turns the output to 0x80.
  for (const Case& c : {Case{0xFFFFFFFF, false}, Case{0x0000FFFF, false}, Case{0, true}}) {
    SCOPED_TRACE(c.volume);
    testing_support::TempDir dir;
    const fs::path file = dir.path() / "pcm.raw";
    // The device uses the "file" pcm, which writes the raw bytes to the temporary file.
    WaveMachine machine("alsa:file:FILE=" + file.string() + ",FORMAT=raw");
    Listener listener;
    std::vector<Buffer> buffers;
    buffers.emplace_back(Ramp(4000));
    buffers.emplace_back(Ramp(3001));
    Play(listener, buffers, c.volume);
    std::vector<std::uint8_t> expected;
    // The file should hold the buffers back to back, in the order they were written.
    for (Buffer& b : buffers) expected.insert(expected.end(), b.bytes.begin(), b.bytes.end());
    if (c.silent) expected.assign(expected.size(), 0x80);
    EXPECT_EQ(ReadBytes(file), expected);
  }
}

TEST(WaveAlsaDriver, APcmFailingMidStreamEndsTheStreamWithItsErrorOnTheDebugOutput) {
  std::vector<std::string> debug;
  std::mutex debug_mutex;
  // Lines are collected under debug_mutex; the previous sink is restored after the device is
  // closed.
  DebugOutputSink previous = SetDebugOutputSink([&](std::string_view text) {
    std::lock_guard lock(debug_mutex);
    debug.emplace_back(text);
  });
  {
    // The "file" pcm opens on /dev/full and fails at its first write.
    WaveMachine machine("alsa:file:FILE=/dev/full,FORMAT=raw");
    Listener listener;
    const WAVEFORMATEX format = Pcm(8000);
    HWAVEOUT out = nullptr;
    ASSERT_EQ(waveOutOpen(&out, 0, &format, listener.hwnd(), 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
    Buffer first(Ramp(4000));
    Buffer later(Ramp(100));
    ASSERT_EQ(waveOutPrepareHeader(out, &first.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutPrepareHeader(out, &later.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(out, &first.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    // The first buffer, whose write failed, still comes back done and no longer queued.
    listener.WaitFor(MM_WOM_DONE);
    EXPECT_EQ(first.header.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
    // After the failure, later writes are refused with MMSYSERR_ERROR, while the close still
    // succeeds.
    EXPECT_EQ(waveOutWrite(out, &later.header, sizeof(WAVEHDR)), MMSYSERR_ERROR);
    ASSERT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
    listener.WaitFor(MM_WOM_CLOSE);
  }
  // Restored before the search, so the search reads only lines that have already been collected.
  SetDebugOutputSink(std::move(previous));
  std::lock_guard lock(debug_mutex);
  // ALSA's own complaint and the driver's reason, both on the debug output.
  auto seen = [&](const char* text) {
    return std::any_of(debug.begin(), debug.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
  };
  EXPECT_TRUE(seen("ALSA pcm_file.c"));
  // The driver's message names the pcm spec without the "alsa:" prefix.
  EXPECT_TRUE(seen("wave ALSA driver: file:FILE=/dev/full,FORMAT=raw: write"));
}

}  // namespace
}  // namespace wave_test

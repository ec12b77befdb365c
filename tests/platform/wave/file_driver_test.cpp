// The file driver: output streams as growing WAVE files, the input queue, wave.log
// and pacing by the simulated clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>

#include "platform/kernel/system_calls.h"

#include "tests/platform/wave/wave_fixture.h"

namespace wave_test {
namespace {

namespace fs = std::filesystem;

// Tests of the "file" sound card. Each test builds a WaveMachine, drives a stream through the
// waveOut or waveIn calls and waits on a Listener for the notifications. It then checks the bytes
// left under the wave folder and the simulated-millisecond stamps that LoggedAt reads from
// wave.log. Output goes to out/0001.wav, and input files are taken from the in folder and moved to
// in/used. Ramp fills buffers with bytes counting up from a start value, wrapping at 256, so bytes
// that are misplaced or reordered change the comparisons.
std::vector<std::uint8_t> Ramp(std::size_t n, std::uint8_t start) {
  std::vector<std::uint8_t> bytes(n);
  std::iota(bytes.begin(), bytes.end(), start);
  return bytes;
}

TEST(WaveFileDriver, PlaysBuffersInOrderIntoAGrowingFile) {
  WaveMachine machine("file");
  Listener listener;
  const WAVEFORMATEX format = Pcm(8000);
  HWAVEOUT out = nullptr;
  ASSERT_EQ(waveOutOpen(&out, WAVE_MAPPER, &format, listener.hwnd(), 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);

  // Three buffers of 4000, 4000 and 1000 bytes, 9000 in all; the different start values keep each
  // buffer's bytes unlike its neighbour's.
  std::vector<std::vector<std::uint8_t>> data = {Ramp(4000, 0), Ramp(4000, 7), Ramp(1000, 100)};
  std::vector<WAVEHDR> headers(data.size());
  for (std::size_t i = 0; i < data.size(); ++i) {
    headers[i].lpData = reinterpret_cast<char*>(data[i].data());
    headers[i].dwBufferLength = static_cast<DWORD>(data[i].size());
    ASSERT_EQ(waveOutPrepareHeader(out, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(out, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  }
  const fs::path file = machine.wave() / "out" / "0001.wav";

  // After the first buffer the file already holds it under a valid header.
  listener.WaitFor(MM_WOM_DONE, 1);
  {
    auto bytes = ReadBytes(file);
    // 44 is the header size WavFile writes: 12 bytes for RIFF, size and WAVE, 24 for the fmt
    // chunk, and 8 for the data tag and its size.
    ASSERT_GE(bytes.size(), 44u + 4000);
    // Offset 40 holds the data chunk's size, which may already count later buffers, so only a
    // lower bound is checked.
    EXPECT_GE(Le32(bytes, 40), 4000u);
    // Offset 4 holds the RIFF size, which must stay 36 more than the data size even while the file
    // is still growing.
    EXPECT_EQ(Le32(bytes, 4), 36 + Le32(bytes, 40));
  }
  listener.WaitFor(MM_WOM_DONE, 3);
  for (WAVEHDR& h : headers) {
    // Each header must end up marked done and no longer queued.
    EXPECT_EQ(h.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
    EXPECT_EQ(waveOutUnprepareHeader(out, &h, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  }
  ASSERT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
  listener.WaitFor(MM_WOM_CLOSE);

  // Notifications carry the handle in wParam and, for done messages, the header's address in
  // lParam.
  const auto handle = reinterpret_cast<WPARAM>(out);
  std::vector<Notice> expected = {{MM_WOM_OPEN, handle, 0}};
  for (WAVEHDR& h : headers) expected.push_back({MM_WOM_DONE, handle, reinterpret_cast<LPARAM>(&h)});
  expected.push_back({MM_WOM_CLOSE, handle, 0});
  // Exactly one open, one done per buffer in write order, then one close, with nothing in between.
  EXPECT_EQ(listener.notices, expected);

  std::vector<std::uint8_t> written;
  for (auto& d : data) written.insert(written.end(), d.begin(), d.end());
  const auto bytes = ReadBytes(file);
  // The finished file must equal a fresh WAVE file of all 9000 bytes, so the header sizes are
  // final.
  std::vector<std::uint8_t> want = WavFile(format, written);
  EXPECT_EQ(bytes, want);

  // 9000 bytes at 8000 bytes a second: the stream lasts 1125 simulated ms.
  const auto opened = LoggedAt(machine.wave() / "wave.log", "open out/0001.wav tag=1 channels=1 rate=8000 bits=8");
  const auto closed = LoggedAt(machine.wave() / "wave.log", "close out/0001.wav bytes=9000");
  ASSERT_TRUE(opened && closed);
  // 9000 / 8000 s is 1125 ms; the check is a lower bound because the close may come later than the
  // last byte's end.
  EXPECT_GE(*closed - *opened, 1125);
}

// The driver keeps the header's address, so a Buffer must stay in place from prepare until it
// comes back; Record therefore fills its vector before preparing any header.
struct Buffer {
  explicit Buffer(std::size_t n, std::uint8_t fill = 0) : bytes(n, fill) {
    header.lpData = reinterpret_cast<char*>(bytes.data());
    header.dwBufferLength = static_cast<DWORD>(n);
  }
  std::vector<std::uint8_t> bytes;
  WAVEHDR header;
};

void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  // Missing parent folders are made first, so the in folder need not exist yet.
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// Records `buffers` buffers of `size` bytes of 8-bit 8000 Hz and returns their bytes.
std::vector<std::uint8_t> Record(Listener& listener, std::size_t buffers, std::size_t size) {
  // Cleared so that notice 0 is this recording's MM_WIM_OPEN and notice i + 1 is its i-th
  // MM_WIM_DATA.
  listener.notices.clear();
  const WAVEFORMATEX format = Pcm(8000);
  HWAVEIN in = nullptr;
  EXPECT_EQ(waveInOpen(&in, WAVE_MAPPER, &format, listener.hwnd(), 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
  std::vector<Buffer> queue;
  // Filled with 0x33 so that any byte the driver never wrote shows in the result.
  for (std::size_t i = 0; i < buffers; ++i) queue.emplace_back(size, 0x33);
  for (Buffer& b : queue) {
    EXPECT_EQ(waveInPrepareHeader(in, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInAddBuffer(in, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  }
  EXPECT_EQ(waveInStart(in), MMSYSERR_NOERROR);
  listener.WaitFor(MM_WIM_DATA, buffers);
  EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
  listener.WaitFor(MM_WIM_CLOSE);
  std::vector<std::uint8_t> captured;
  for (std::size_t i = 0; i < buffers; ++i) {
    // Buffers come back in the order they were added, each full.
    EXPECT_EQ(listener.notices[i + 1].header, reinterpret_cast<LPARAM>(&queue[i].header));
    EXPECT_EQ(queue[i].header.dwBytesRecorded, size);
    captured.insert(captured.end(), queue[i].bytes.begin(), queue[i].bytes.end());
  }
  return captured;
}

TEST(WaveFileDriver, RecordsQueuedInputFilesOnceInNameOrderThenSilence) {
  WaveMachine machine("file");
  Listener listener;
  const fs::path in = machine.wave() / "in";
  // b.wav is written before a.wav, so the order taken must come from the names and not from when
  // the files were made.
  WriteFile(in / "b.wav", WavFile(Pcm(8000), std::vector<std::uint8_t>(1000, 0x10)));
  WriteFile(in / "a.wav", WavFile(Pcm(8000), Ramp(3000, 0)));
  // a2.txt sorts between a.wav and b.wav; it must be skipped as not a WAVE file but still moved to
  // used.
  WriteFile(in / "a2.txt", {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e'});
  // 16-bit 16000 Hz input reaches an 8-bit 8000 Hz recording converted.
  std::vector<std::uint8_t> loud16;
  // Each little-endian 16-bit sample is 0x4000, half of full scale.
  for (int i = 0; i < 1000; ++i) loud16.insert(loud16.end(), {0x00, 0x40});
  WriteFile(in / "c.wav", WavFile(Pcm(16000, 16), loud16));

  std::vector<std::uint8_t> expected = Ramp(3000, 0);
  expected.insert(expected.end(), 1000, 0x10);
  // c.wav's 1000 samples at 16000 Hz become 500 at 8000 Hz, and 0x4000 becomes 0xC0, that is 0x80
  // plus 0x40.
  expected.insert(expected.end(), 500, 0xC0);
  // 3000 + 1000 + 500 = 4500 bytes come from files; the other 3500 of the second are silence,
  // 0x80.
  expected.resize(8000, 0x80);
  // Two full buffers of 4000 bytes, one simulated second.
  EXPECT_EQ(Record(listener, 2, 4000), expected);

  // Every file was taken once; the next recording hears only silence.
  EXPECT_TRUE(fs::is_empty(in / "used") == false);
  for (const char* name : {"a.wav", "a2.txt", "b.wav", "c.wav"}) {
    EXPECT_FALSE(fs::exists(in / name)) << name;
    EXPECT_TRUE(fs::exists(in / "used" / name)) << name;
  }
  // A new stream with the in folder emptied must give 4000 bytes of silence.
  EXPECT_EQ(Record(listener, 1, 4000), std::vector<std::uint8_t>(4000, 0x80));

  const fs::path log = machine.wave() / "wave.log";
  const auto a = LoggedAt(log, "input in/a.wav");
  const auto skipped = LoggedAt(log, "skip in/a2.txt (not a WAVE file)");
  const auto b = LoggedAt(log, "input in/b.wav");
  const auto c = LoggedAt(log, "input in/c.wav");
  ASSERT_TRUE(a && skipped && b && c);
  // Each file is taken when the one before is used up: 3000 and 1000 bytes in.
  EXPECT_GE(*b - *a, 375);
  // 1000 / 8000 s is 125 ms.
  EXPECT_GE(*c - *b, 125);
  // Input streams are logged as in: and a number, not as a file path.
  EXPECT_TRUE(LoggedAt(log, "close in:0001 bytes="));
}

TEST(WaveFileDriver, LogsVolumeRateAndResetAndPacesByPlaybackRate) {
  // The text after "file:" names the folder used instead of the machine's wave folder.
  WaveMachine machine("file:" + (testing_support::TempDir().path() / "elsewhere").string());
  // Reads QRVLX_AUDIO back and skips the five characters of "file:" to get that folder.
  const fs::path folder = std::getenv("QRVLX_AUDIO") + 5;
  Listener listener;
  const WAVEFORMATEX format = Pcm(8000);
  HWAVEOUT out = nullptr;
  ASSERT_EQ(waveOutOpen(&out, WAVE_MAPPER, &format, listener.hwnd(), 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
  // The volume is only logged; the file keeps the bytes unscaled.
  ASSERT_EQ(waveOutSetVolume(out, 0x80004000), MMSYSERR_NOERROR);
  // 0x8000 is one half in 16.16 fixed point, so playback runs at half speed.
  ASSERT_EQ(waveOutSetPlaybackRate(out, 0x8000), MMSYSERR_NOERROR);
  // 8000 bytes is one second at 8000 bytes a second.
  Buffer second(8000, 0x44);
  ASSERT_EQ(waveOutPrepareHeader(out, &second.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutWrite(out, &second.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  listener.WaitFor(MM_WOM_DONE);
  ASSERT_EQ(waveOutReset(out), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
  listener.WaitFor(MM_WOM_CLOSE);

  // The bytes are kept as written whatever the volume.
  EXPECT_EQ(ReadBytes(folder / "out" / "0001.wav"), WavFile(format, second.bytes));
  const fs::path log = folder / "wave.log";
  const auto opened = LoggedAt(log, "open out/0001.wav");
  const auto volume = LoggedAt(log, "volume out/0001.wav 0x80004000");
  const auto rate = LoggedAt(log, "rate out/0001.wav 0x8000");
  const auto reset = LoggedAt(log, "reset out/0001.wav");
  const auto closed = LoggedAt(log, "close out/0001.wav bytes=8000");
  ASSERT_TRUE(opened && volume && rate && reset && closed);
  // One second of audio at half speed holds the device for two simulated seconds.
  EXPECT_GE(*reset - *opened, 2000);
  // Volume and rate come after the open, and the close comes after the reset.
  EXPECT_LE(*opened, *volume);
  EXPECT_LE(*reset, *closed);
}

TEST(WaveFileDriver, AWriteThatFailsEndsTheStreamWithItsError) {
  WaveMachine machine("file");
  Listener listener;
  const WAVEFORMATEX format = Pcm(8000);
  HWAVEOUT out = nullptr;
  ASSERT_EQ(waveOutOpen(&out, WAVE_MAPPER, &format, listener.hwnd(), 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
  static SystemCalls full = RealSystemCalls();
  // Every positional write fails as if the disk were full.
  full.pwrite = [](int, const void*, size_t, off_t) -> ssize_t {
    errno = ENOSPC;
    return -1;
  };
  Buffer first(800, 0x22);
  {
    // The driver's calls go through full only inside this scope, and the wait stays inside it so
    // the failing write happens before the scope ends.
    ScopedSystemCalls no_room(full);
    ASSERT_EQ(waveOutPrepareHeader(out, &first.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(out, &first.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    listener.WaitFor(MM_WOM_DONE);
  }
  // The buffer whose write failed still comes back done.
  EXPECT_EQ(first.header.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
  // The stream has ended: later buffers are refused with its error.
  Buffer later(800);
  ASSERT_EQ(waveOutPrepareHeader(out, &later.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutWrite(out, &later.header, sizeof(WAVEHDR)), MMSYSERR_ERROR);
  EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
  listener.WaitFor(MM_WOM_CLOSE);
  // The failure is logged against the stream's file.
  EXPECT_TRUE(LoggedAt(machine.wave() / "wave.log", "error out/0001.wav write"));
  // What was written before stays a valid, empty file.
  EXPECT_EQ(ReadBytes(machine.wave() / "out" / "0001.wav"), WavFile(format, {}));
}

TEST(WaveFileDriver, AFolderThatCannotBeMadeRefusesTheOpen) {
  // /dev/null is a device file, so no folder can be made under it.
  WaveMachine machine("file:/dev/null/wave");
  const WAVEFORMATEX format = Pcm(8000);
  HWAVEOUT out = nullptr;
  EXPECT_EQ(waveOutOpen(&out, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_ERROR);
  // A refused open leaves the handle null.
  EXPECT_EQ(out, nullptr);
}

TEST(WaveFileDriver, AResetCutsTheBufferShortInTheLog) {
  // Time scale 1 instead of the default 1000, so the ten-second buffer would take ten seconds if
  // the reset did not cut it short.
  WaveMachine machine("file", "1");
  Listener listener;
  const WAVEFORMATEX format = Pcm(8000);
  HWAVEOUT out = nullptr;
  ASSERT_EQ(waveOutOpen(&out, WAVE_MAPPER, &format, listener.hwnd(), 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
  Buffer long_one(80000, 0x55);  // ten seconds
  ASSERT_EQ(waveOutPrepareHeader(out, &long_one.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutWrite(out, &long_one.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  // Reset right after the write, while the buffer is still playing.
  ASSERT_EQ(waveOutReset(out), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
  listener.WaitFor(MM_WOM_CLOSE);
  const fs::path log = machine.wave() / "wave.log";
  const auto opened = LoggedAt(log, "open out/0001.wav");
  const auto reset = LoggedAt(log, "reset out/0001.wav");
  const auto closed = LoggedAt(log, "close out/0001.wav");
  ASSERT_TRUE(opened && reset && closed);
  // Under 10000 ms shows the reset ended the buffer early instead of waiting out its length.
  EXPECT_LT(*reset - *opened, 10000);
  EXPECT_LT(*closed - *opened, 10000);
}

}  // namespace
}  // namespace wave_test

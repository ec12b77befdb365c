// The file driver: output streams as growing WAVE files, the input queue, wave.log
// and pacing by the simulated clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>

#include "tests/platform/wave/wave_fixture.h"

namespace wave_test {
namespace {

namespace fs = std::filesystem;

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
    ASSERT_GE(bytes.size(), 44u + 4000);
    EXPECT_GE(Le32(bytes, 40), 4000u);
    EXPECT_EQ(Le32(bytes, 4), 36 + Le32(bytes, 40));
  }
  listener.WaitFor(MM_WOM_DONE, 3);
  for (WAVEHDR& h : headers) {
    EXPECT_EQ(h.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
    EXPECT_EQ(waveOutUnprepareHeader(out, &h, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  }
  ASSERT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
  listener.WaitFor(MM_WOM_CLOSE);

  const auto handle = reinterpret_cast<WPARAM>(out);
  std::vector<Notice> expected = {{MM_WOM_OPEN, handle, 0}};
  for (WAVEHDR& h : headers) expected.push_back({MM_WOM_DONE, handle, reinterpret_cast<LPARAM>(&h)});
  expected.push_back({MM_WOM_CLOSE, handle, 0});
  EXPECT_EQ(listener.notices, expected);

  std::vector<std::uint8_t> written;
  for (auto& d : data) written.insert(written.end(), d.begin(), d.end());
  const auto bytes = ReadBytes(file);
  std::vector<std::uint8_t> want = WavFile(format, written);
  EXPECT_EQ(bytes, want);

  // 9000 bytes at 8000 bytes a second: the stream lasts 1125 simulated ms.
  const auto opened = LoggedAt(machine.wave() / "wave.log", "open out/0001.wav tag=1 channels=1 rate=8000 bits=8");
  const auto closed = LoggedAt(machine.wave() / "wave.log", "close out/0001.wav bytes=9000");
  ASSERT_TRUE(opened && closed);
  EXPECT_GE(*closed - *opened, 1125);
}

}  // namespace
}  // namespace wave_test

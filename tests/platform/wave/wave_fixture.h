// Helpers of the wave-device tests: a machine root with a chosen QRVLX_AUDIO and time
// scale, a window on the test's thread that records the notifications it gets, and
// small file readers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/wave/wave.h"
#include "platform/window/window.h"
#include "tests/support/scoped_env.h"
#include "tests/support/test_main.h"

namespace wave_test {

using namespace platform;

using testing_support::ScopedEnv;

struct Notice {
  UINT message;
  WPARAM handle;
  LPARAM header;
  bool operator==(const Notice&) const = default;
};

// A window that keeps every wave notification it receives.
class Listener {
 public:
  Listener() {
    hwnd_ = CreateWindow("WaveTestListener", "", [this](HWND, UINT message, WPARAM w, LPARAM l) -> LRESULT {
      if (message >= MM_WOM_OPEN && message <= MM_WIM_DATA) notices.push_back({message, w, l});
      return 0;
    });
  }
  ~Listener() { DestroyWindow(hwnd_); }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  DWORD_PTR hwnd() const { return hwnd_; }
  std::size_t Count(UINT message) const {
    std::size_t n = 0;
    for (const Notice& notice : notices) n += notice.message == message;
    return n;
  }
  // Dispatches messages until `message` has arrived `count` times.
  void WaitFor(UINT message, std::size_t count = 1) {
    PumpMessagesUntil([&] { return Count(message) >= count; });
  }

  std::vector<Notice> notices;

 private:
  HWND hwnd_ = 0;
};

// A machine root whose sound card is `audio`, at time scale `scale`.
class WaveMachine {
 public:
  explicit WaveMachine(std::optional<std::string> audio, std::string scale = "1000")
      : audio_("QRVLX_AUDIO", audio), scale_("QRVLX_TIME_SCALE", scale) {}
  const std::filesystem::path& root() const { return root_.path(); }
  std::filesystem::path wave() const { return root_.path() / "wave"; }

 private:
  testing_support::TempRoot root_;
  ScopedEnv audio_;
  ScopedEnv scale_;
};

inline WAVEFORMATEX Pcm(DWORD rate, WORD bits = 8, WORD channels = 1) {
  WAVEFORMATEX f;
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = channels;
  f.nSamplesPerSec = rate;
  f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  f.wBitsPerSample = bits;
  return f;
}

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::string> ReadLines(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// A PCM (or other tag's) WAVE file's bytes.
std::vector<std::uint8_t> WavFile(const WAVEFORMATEX& format, const std::vector<std::uint8_t>& data);

// The simulated milliseconds of the first wave.log line that contains `text`.
std::optional<long long> LoggedAt(const std::filesystem::path& log, const std::string& text);

}  // namespace wave_test

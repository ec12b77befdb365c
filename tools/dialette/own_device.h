// The simulator's own sound device: plays, one after the other, the streams the
// application played on the line, and records the microphone.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/wave/wave.h"
#include "tools/dialette/wave_data.h"

namespace dialette {

class OwnPlayer {
 public:
  // Completions are posted to `window`, which hands them to HandleMessage.
  using Report = std::function<void(const std::string&)>;
  OwnPlayer(platform::HWND window, Report report);
  ~OwnPlayer();
  OwnPlayer(const OwnPlayer&) = delete;
  OwnPlayer& operator=(const OwnPlayer&) = delete;

  void Play(WaveData stream);
  bool idle() const { return out_ == nullptr; }
  // True when the message was the player's.
  bool HandleMessage(platform::UINT message, platform::WPARAM wparam, platform::LPARAM lparam);

 private:
  void StartNext();
  void Finish();

  platform::HWND window_;
  Report report_;
  std::deque<WaveData> queue_;
  platform::HWAVEOUT out_ = nullptr;
  platform::WAVEHDR header_{};
};

class Microphone {
 public:
  Microphone(platform::HWND window, std::function<void(const std::string&)> report);
  ~Microphone();
  Microphone(const Microphone&) = delete;
  Microphone& operator=(const Microphone&) = delete;

  bool recording() const { return in_ != nullptr; }
  // Seconds heard so far in this recording.
  double seconds() const { return static_cast<double>(heard_.size()) / format_.nAvgBytesPerSec; }
  // False (with a report) when the input device does not open.
  bool Start();
  // Ends the recording and returns what was heard.
  WaveData Stop();
  bool HandleMessage(platform::UINT message, platform::WPARAM wparam, platform::LPARAM lparam);

 private:
  static constexpr std::size_t kBuffers = 4;
  static constexpr std::size_t kBufferBytes = 1600;  // 0.1 s at 8000 Hz, 16 bits

  platform::HWND window_;
  std::function<void(const std::string&)> report_;
  platform::WAVEFORMATEX format_{};
  platform::HWAVEIN in_ = nullptr;
  std::array<std::array<char, kBufferBytes>, kBuffers> memory_{};
  std::array<platform::WAVEHDR, kBuffers> headers_{};
  std::vector<std::uint8_t> heard_;
  std::size_t oldest_ = 0;  // the buffer the device hands back next: they return in order
};

}  // namespace dialette

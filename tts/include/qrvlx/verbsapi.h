// The application interface of libverbsapi.so: the TTS control for a program.
//
// A Speaker is one TTS control ("VERBSK.VerbiskCtrl.1") placed on a form of its own
// on the calling thread. It speaks through an engine of the speech library (one per
// voice of libespeak-ng) on a sound card's wave device (AssignWaveDevice) or on a
// voice channel of the board (AssignDialogicDevice, channels counted from 1 over all
// voice boards). Speak waits for the end of the speech and SpeakAsync returns at
// once; the events (WordPosition, BookMark, Complete, AttributeChange) arrive while
// the calling thread dispatches its messages, which the waits do (Speak,
// WaitComplete, WaitBookMark, WaitWord). A failure is the control's error: its
// number (25511 before an assignment, the speech library's code for a text it
// refuses, ...), text and help context. The speech library must be registered (the
// product's setup does that).
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#define VERBSAPI_API __attribute__((visibility("default")))

namespace verbsapi::app {

struct Error {
  std::int32_t number = 0;
  std::string description;
  std::uint32_t helpContext = 0;
};

template <class T>
using Result = std::expected<T, Error>;

class VERBSAPI_API Speaker {
 public:
  Speaker();
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  // The engines (voices) by index.
  Result<std::int32_t> GetEngineCount();
  Result<std::string> GetEngineName(std::int32_t index);
  // The index of the engine of that name (25508 when there is none).
  Result<std::int32_t> FindEngine(const std::string& name);

  // 0 off, 1 on, 2 detailed: the control's "Vrbsk:" lines in the shared log.
  Result<void> SetLog(std::int32_t level);
  Result<void> AssignWaveDevice(std::int32_t engine, std::int32_t device);
  Result<void> AssignDialogicDevice(std::int32_t engine, std::int32_t channel);
  Result<void> UnAssignDevice();

  // useCodes: <mark name="N"/> tags in the text fire BookMark(N).
  Result<void> Speak(const std::string& text, std::int32_t offset = 0, bool useCodes = false);
  Result<void> SpeakAsync(const std::string& text, std::int32_t offset = 0, bool useCodes = false);
  Result<void> Stop();
  Result<void> Pause();
  Result<void> Resume(std::int32_t delta = 0);
  Result<void> WaitComplete();
  Result<std::int32_t> WaitBookMark();
  Result<std::int32_t> WaitWord();
  Result<bool> IsSpeaking();

  // Every event: its name and its argument.
  using EventHandler = std::function<void(const std::string& event, std::int32_t value)>;
  void OnEvent(EventHandler handler);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace verbsapi::app

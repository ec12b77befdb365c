// The simulator put together: the model, the link, the application's audio folder
// and the simulator's own device, driven from one window's thread.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "tools/dialette/line_audio.h"
#include "tools/dialette/link.h"
#include "tools/dialette/model.h"
#include "tools/dialette/own_device.h"
#include "tools/dialette/script_runner.h"

namespace dialette {

class Simulator final : public LineActions {
 public:
  // Messages of the simulator's window that are not its own go to `other`.
  Simulator(EventList& events, std::filesystem::path line_audio, Link::OtherMessages other);

  bool ok() const { return link_.ok(); }
  const Model& model() const { return model_; }
  platform::HWND window() const { return link_.window(); }

  // Looks for new and vanished line controls and for what the application plays.
  void Tick();

  void Ring() override;
  void Press(char key) override;
  void HangUp() override;
  std::expected<void, std::string> Speak(const std::string& file) override;
  void SwitchMicrophone();
  // A line of the event list about the simulator itself.
  void Note(std::string text) { model_.Note(std::move(text)); }
  // Lets the own device finish what it is playing, for at most `limit`.
  void FinishPlaying(std::chrono::milliseconds limit);
  // Says goodbye to the line controls.
  void Close();

 private:
  platform::LRESULT Other(platform::UINT message, platform::WPARAM wparam, platform::LPARAM lparam);

  Model model_;
  Link::OtherMessages other_;
  // Made once the window exists, but declared before the link: the window's first
  // messages arrive while the link is being built and look at them.
  std::optional<OwnPlayer> player_;
  std::optional<Microphone> microphone_;
  Link link_;
  LineAudio audio_;
};

}  // namespace dialette

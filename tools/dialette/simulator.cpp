// The simulator put together.
#include "tools/dialette/simulator.h"

#include <fstream>
#include <iterator>

#include "platform/window/window.h"

namespace dialette {

// Members are built in declaration order. player_ and microphone_ start empty, and link_ then
// creates the window, whose early messages reach Other. The player and microphone need that
// window, so they are made in the body.
Simulator::Simulator(EventList& events, std::filesystem::path line_audio, Link::OtherMessages other)
    : model_(events),
      other_(std::move(other)),
      player_(),
      microphone_(),
      link_(model_, [this](platform::UINT m, platform::WPARAM w, platform::LPARAM l) { return Other(m, w, l); }),
      audio_(std::move(line_audio), model_, [this](WaveData stream) {
        // A stream handed over before player_ exists is dropped.
        if (player_) player_->Play(std::move(stream));
      }) {
  auto report = [this](const std::string& text) { model_.Note(text); };
  player_.emplace(link_.window(), report);
  microphone_.emplace(link_.window(), report);
}

platform::LRESULT Simulator::Other(platform::UINT message, platform::WPARAM wparam, platform::LPARAM lparam) {
  // The player sees a message first, then the microphone, then the outside handler. With no
  // outside handler, 0 is returned.
  if (player_ && player_->HandleMessage(message, wparam, lparam)) return 0;
  if (microphone_ && microphone_->HandleMessage(message, wparam, lparam)) {
    // While recording, each message the microphone handles refreshes the model's count of seconds
    // heard.
    if (microphone_->recording()) model_.MicrophoneHeard(microphone_->seconds());
    return 0;
  }
  return other_ ? other_(message, wparam, lparam) : 0;
}

void Simulator::Tick() {
  link_.Scan();
  audio_.Poll();
}

void Simulator::Ring() {
  model_.Rang();
  link_.Ring();
}

void Simulator::Press(char key) {
  model_.KeyPressed(key);
  link_.PressKey(key);
}

void Simulator::HangUp() {
  model_.HungUp();
  link_.HangUp();
}

// The whole file is read and checked as WAVE before it is queued, so a bad file is refused before
// it reaches the line. The model records the speech only once queuing succeeds, and a queue error
// is returned unchanged.
std::expected<void, std::string> Simulator::Speak(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::unexpected("cannot read " + file);
  const std::vector<std::uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!ParseWave(image)) return std::unexpected(file + " is not a WAVE file");
  if (auto queued = audio_.Queue(image); !queued) return queued;
  model_.Spoke(file);
  return {};
}

void Simulator::SwitchMicrophone() {
  // A failed start leaves the model untouched. A stop with nothing recorded queues nothing, and
  // any other recording is queued as a 44-byte-header image.
  if (!microphone_->recording()) {
    if (microphone_->Start()) model_.MicrophoneSwitched(true);
    return;
  }
  WaveData heard = microphone_->Stop();
  model_.MicrophoneSwitched(false);
  if (heard.data.empty()) return;
  if (auto queued = audio_.Queue(WaveImage(heard)); !queued) {
    model_.Note(queued.error());
    return;
  }
  model_.Spoke("the microphone");
}

void Simulator::FinishPlaying(std::chrono::milliseconds limit) {
  // The last stream the application played is often still on its way out when a
  // script quits; it belongs to the record all the same.
  audio_.Poll();
  platform::PumpMessagesUntil([this] { return player_->idle(); }, limit);
}

void Simulator::Close() {
  // The recording is discarded before the link closes.
  if (microphone_ && microphone_->recording()) (void)microphone_->Stop();
  link_.Close();
}

}  // namespace dialette

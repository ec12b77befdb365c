// What the simulator knows about its line and the applications around it, and the
// events that change it. The link, the audio watch and the keyboard report here; the
// screen and the script read it. No windows, devices or terminal in here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/dialette/event_list.h"
#include "tools/dialette/script.h"

namespace dialette {

// The commands of the link's message, both directions.
enum LinkCode : std::uint64_t {
  kSimulatorCloses = 2,
  kKeyPressed = 3,
  kLineRings = 4,
  kFarEndHangsUp = 5,
  kLineAssignedTo = 6,
  kHookState = 7,
  kAssignment = 8,
  kDigitQueue = 9,
  kSimulatorHere = 10,
};

struct Application {
  std::uint64_t window = 0;
  std::uint32_t process = 0;
  std::string name;  // the process's command name, when known

  bool operator==(const Application&) const = default;
};

struct Stream {
  std::string name;    // out/NNNN.wav
  std::string format;  // as the application's audio log writes it
  double seconds = 0;  // played so far
};

struct LineState {
  std::vector<Application> applications;  // line-control windows told about us
  bool assigned = false;
  std::uint64_t owner = 0;  // the window that assigned the line
  bool off_hook = false;
  std::string digits;  // the queue as last told; "?" when the told name was unreadable
  std::optional<Stream> playing;
  bool microphone = false;
  double microphone_seconds = 0;  // heard since it went on
};

class Model {
 public:
  explicit Model(EventList& events) : events_(events) {}

  const LineState& state() const { return state_; }

  // A link command from an application. `text` is the text the code 9 atom named,
  // nullopt when it named nothing.
  void OnLinkCommand(std::uint64_t code, std::int64_t value, const std::optional<std::string>& text = std::nullopt);
  // The line-control windows alive now. New ones are connected; an owner whose window
  // is gone (its application was killed) leaves the line released.
  void ApplicationsAlive(const std::vector<Application>& alive);

  void StreamOpened(const std::string& name, const std::string& format);
  void StreamProgress(double seconds);
  void StreamClosed(const std::string& name);

  // What the simulator's user (or script) did.
  void KeyPressed(char key);
  void Rang();
  void HungUp();
  void Spoke(const std::string& what);
  void MicrophoneSwitched(bool on);
  void MicrophoneHeard(double seconds) { state_.microphone_seconds = seconds; }
  void Note(std::string text) { events_.Add(std::move(text)); }

  bool Holds(Condition condition, const std::string& digits = {}) const;

 private:
  void Release(const std::string& why);

  EventList& events_;
  LineState state_;
};

// "0x1234abcd" for a window handle.
std::string WindowText(std::uint64_t window);

}  // namespace dialette

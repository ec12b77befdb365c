// The simulator's model of its line.
#include "tools/dialette/model.h"

#include <algorithm>
#include <cstdio>

namespace dialette {
namespace {

// The text an application sends for a queue that holds no digits; OnLinkCommand stores it as an
// empty string, so a kDigits condition and the screen's "(empty)" see no digits.
constexpr std::string_view kEmptyQueue = "<empty>";

// One line naming an application for the gone and connected events, e.g. process 42 named "app"
// with window 0x1f gives "process 42 (app) window 0x1f"; an empty name leaves out the parenthesis.
std::string Describe(const Application& app) {
  return "process " + std::to_string(app.process) + (app.name.empty() ? "" : " (" + app.name + ")") + " window " +
         WindowText(app.window);
}

}  // namespace

// Hexadecimal with a 0x prefix and no padding; 24 bytes hold the widest 64-bit value: 0x, 16
// digits and the terminator.
std::string WindowText(std::uint64_t window) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(window));
  return text;
}

void Model::OnLinkCommand(std::uint64_t code, std::int64_t value, const std::optional<std::string>& text) {
  switch (code) {
    // The owner is recorded here, but the line only counts as assigned once kAssignment arrives
    // with a nonzero value.
    case kLineAssignedTo:
      state_.owner = static_cast<std::uint64_t>(value);
      events_.Add("owner " + WindowText(state_.owner));
      break;
    case kHookState:
      state_.off_hook = value != 0;
      events_.Add(state_.off_hook ? "off hook" : "on hook");
      break;
    case kAssignment:
      if (value != 0) {
        state_.assigned = true;
        events_.Add("assigned to " + WindowText(state_.owner));
      } else {
        // A zero value clears assigned, owner and hook together.
        Release("released");
      }
      break;
    case kDigitQueue: {
      // Missing text shows as "?", and that "?" is stored in digits as it is.
      const std::string shown = text.value_or("?");
      state_.digits = shown == kEmptyQueue ? std::string() : shown;
      events_.Add("digits " + shown);
      break;
    }
    // Any code other than these four only adds an event; the state is untouched.
    default:
      events_.Add("unknown command " + std::to_string(code) + " (" + std::to_string(value) + ")");
      break;
  }
}

void Model::Release(const std::string& why) {
  state_.assigned = false;
  state_.owner = 0;
  state_.off_hook = false;
  events_.Add(why);
}

// Applications are matched by window handle alone, so a kept window whose process or name changed
// raises no event. Gone ones are reported first, then new ones, and only then is the list
// replaced.
void Model::ApplicationsAlive(const std::vector<Application>& alive) {
  for (const Application& app : state_.applications) {
    if (std::ranges::find(alive, app.window, &Application::window) == alive.end()) {
      events_.Add("gone: " + Describe(app));
    }
  }
  for (const Application& app : alive) {
    if (std::ranges::find(state_.applications, app.window, &Application::window) == state_.applications.end()) {
      events_.Add("connected: " + Describe(app));
    }
  }
  state_.applications = alive;
  // Checked after the list is replaced; an owner of 0 stands for no owner and is never looked up.
  if (state_.owner != 0 && std::ranges::find(alive, state_.owner, &Application::window) == alive.end()) {
    Release("released (the owner " + WindowText(state_.owner) + " is gone)");
  }
}

void Model::StreamOpened(const std::string& name, const std::string& format) {
  state_.playing = Stream{name, format, 0};
  events_.Add("playing " + name + " " + format);
}

void Model::StreamProgress(double seconds) {
  if (state_.playing) state_.playing->seconds = seconds;
}

// A close for any stream but the one playing is ignored, so a late close of an earlier stream does
// not end the current one.
void Model::StreamClosed(const std::string& name) {
  if (!state_.playing || state_.playing->name != name) return;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f", state_.playing->seconds);
  events_.Add("idle (" + name + " played " + seconds + " s)");
  state_.playing.reset();
}

void Model::KeyPressed(char key) { events_.Add(std::string("key ") + key); }
void Model::Rang() { events_.Add("ring"); }
void Model::HungUp() { events_.Add("hang up"); }
void Model::Spoke(const std::string& what) { events_.Add("spoke " + what); }

void Model::MicrophoneSwitched(bool on) {
  state_.microphone = on;
  // Switching either way restarts the heard time at zero; MicrophoneHeard raises it later.
  state_.microphone_seconds = 0;
  events_.Add(on ? "microphone on" : "microphone off");
}

bool Model::Holds(Condition condition, const std::string& digits) const {
  switch (condition) {
    case Condition::kAssigned: return state_.assigned;
    case Condition::kReleased: return !state_.assigned;
    case Condition::kOffHook: return state_.off_hook;
    case Condition::kOnHook: return !state_.off_hook;
    case Condition::kDigits: return state_.digits == digits;
    case Condition::kPlaying: return state_.playing.has_value();
    case Condition::kIdle: return !state_.playing.has_value();
  }
  // Reached only for a Condition value outside the named cases.
  return false;
}

}  // namespace dialette

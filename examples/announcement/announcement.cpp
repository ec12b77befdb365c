// The spoken announcement.
#include "announcement.h"

namespace announcement {

Outcome Announce(verbsapi::app::Speaker& speaker, const std::string& text, const std::string& voice,
                 std::int32_t device) {
  Outcome outcome;
  outcome.voice = voice;
  // The handler appends each event's value in arrival order and ignores all other events, so words
  // and marks fill while Speak runs.
  speaker.OnEvent([&outcome](const std::string& event, std::int32_t value) {
    if (event == "WordPosition") outcome.words.push_back(value);
    if (event == "BookMark") outcome.marks.push_back(value);
  });
  // Returns a copy of the outcome with the error text set, keeping any words and marks collected
  // before the failure.
  const auto failed = [&outcome](const verbsapi::app::Error& e) {
    outcome.error = "error " + std::to_string(e.number) + ": " + e.description;
    return outcome;
  };
  const auto engine = speaker.FindEngine(voice);
  // An unknown voice ends the call before any wave device is assigned.
  if (!engine) return failed(engine.error());
  if (auto assigned = speaker.AssignWaveDevice(*engine, device); !assigned) return failed(assigned.error());
  // Speak returns when the last word has been heard.
  if (auto spoken = speaker.Speak(text, 0, true); !spoken) return failed(spoken.error());
  // On success error stays empty, which is how a caller tells success from failure.
  return outcome;
}

}  // namespace announcement

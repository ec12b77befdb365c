// The voicemail call flow.
#include "voicemail.h"

#include <system_error>

namespace voicemail {
namespace {

constexpr std::int16_t kWavePcm8k = 5;  // WAVE, 8-bit linear PCM at 8 kHz

using qrvlx::app::Value;

// Steps of one call: the first control error ends the flow and is kept.
class Steps {
 public:
  explicit Steps(Outcome& outcome) : outcome_(outcome) {}
  template <class T>
  bool operator()(const qrvlx::app::Result<T>& r) {
    if (!r) outcome_.error = "error " + std::to_string(r.error().number) + ": " + r.error().description;
    return r.has_value();
  }

 private:
  Outcome& outcome_;
};

}  // namespace

Outcome TakeMessage(qrvlx::app::Line& line, const Prompts& prompts, const Settings& settings,
                    const std::filesystem::path& message, const Cue& cue) {
  Outcome outcome;
  Steps ok(outcome);
  const auto say = [&](const std::string& step) {
    if (cue) cue(step);
  };
  if (ok(line.PlayVox(prompts.greeting))) {
    while (outcome.recordings < settings.maxRecordings) {
      ++outcome.recordings;
      say("recording");
      // Silence (MaxSilence) or "#" (StopTones) ends the recording.
      if (!ok(line.Call("RecordWave", {message.string(), settings.maxSecs, settings.maxSilence, kWavePcm8k,
                                       std::string("#")}))) {
        break;
      }
      if (!ok(line.PlayWave(message.string())) || !ok(line.Call("ClearDigits"))) break;
      say("menu");
      // The menu plays to its end (no stop digits); a key pressed meanwhile waits in
      // the digit buffer for GetDigits.
      if (!ok(line.Call("PlayVox", {prompts.menu, Value{}, std::string("")}))) break;
      const auto choice = line.GetDigits(1, 5);
      if (!ok(choice)) break;
      if (*choice == "1") {
        outcome.saved = ok(line.PlayVox(prompts.saved));
        break;
      }
      if (*choice != "2") break;  // no choice, or another key: the message is not kept
    }
    if (outcome.error.empty()) (void)ok(line.PlayVox(prompts.goodbye));
  }
  if (!outcome.saved) {
    std::error_code ec;
    std::filesystem::remove(message, ec);
  }
  return outcome;
}

}  // namespace voicemail

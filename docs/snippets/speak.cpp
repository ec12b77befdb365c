// Speaking text: a TTS control on the sound card, words reported as they are heard.
#include <qrvlx/verbsapi.h>

#include <cstdio>
#include <string>

int main() {
  verbsapi::app::Speaker speaker;
  speaker.OnEvent([](const std::string& event, std::int32_t value) {
    if (event == "BookMark") std::printf("bookmark %d\n", value);
    if (event == "Complete") std::printf("complete at byte %d\n", value);
  });
  auto english = speaker.FindEngine("English (Great Britain)");
  if (!english) return 1;
  if (auto assigned = speaker.AssignWaveDevice(*english, 0); !assigned) {
    std::printf("error %d: %s\n", assigned.error().number, assigned.error().description.c_str());
    return 1;
  }
  // With useCodes, <mark name="N"/> fires BookMark(N) when the words before it are heard.
  if (!speaker.Speak("Press one <mark name=\"1\"/> for sales.", 0, true)) return 1;

  auto refused = speaker.Speak(std::string(12289, 'a'));  // longer than a text may be
  std::printf("error %d\n", refused ? 0 : refused.error().number);
  return 0;
}

// Test fixture of the TTS control: libverbsapi.so and the speech library registered
// under the test's machine root, a run-mode form on the test's thread, wave output
// to the file back end on a fast simulated clock, dialogs answered by a script.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/control/container.h"
#include "platform/ui/prompter.h"
#include "tests/support/scoped_env.h"
#include "tests/tts/speech_counter.h"
#include "tts/verbisk_ctrl.h"

namespace tts_test {

class ControlTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Places a TTS control on the form.
  platform::Control* PlaceTts(const std::string& name = "TTS1");
  // Calls a method that must succeed; its result.
  platform::Variant Call(platform::Control* control, const std::string& method, std::vector<platform::Variant> args = {});
  // The index of libespeak-ng's British English voice.
  std::int32_t EnglishIndex(platform::Control* control);
  // The values of one event, in order ("WordPosition", "BookMark", ...).
  std::vector<std::int32_t> Events(const std::string& name) const;
  // The lines of the shared log so far (texts after their prefix).
  std::vector<std::string> LogLines() const;
  static std::uint64_t SynthesizedTexts() { return SpeechSynthesizedTexts(); }

  std::unique_ptr<platform::Container> form_;
  std::shared_ptr<platform::ui::ScriptedPrompter> prompter_ = std::make_shared<platform::ui::ScriptedPrompter>();
  std::vector<std::pair<std::string, std::int32_t>> events_;

 private:
  testing_support::ScopedEnv audio_{"QRVLX_AUDIO", "file"};
  testing_support::ScopedEnv scale_{"QRVLX_TIME_SCALE", "100"};
  std::unique_ptr<platform::ui::ScopedPrompter> scope_;
};

// Whether some line contains `text`.
bool Contains(const std::vector<std::string>& lines, const std::string& text);

}  // namespace tts_test

// Test fixture of the engine layer: the speech library registered under the test's
// machine root, wave output to the file back end on a fast simulated clock, and the
// layer's trace lines captured.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/scoped_env.h"
#include "tests/tts/speech_counter.h"
#include "tts/tts_layer.h"

namespace tts_test {

// What the layer's callbacks report, in order.
struct Notifications {
  struct Event {
    std::string kind;  // "word", "bookmark", "complete", "attribute"
    long value;
  };
  std::vector<Event> events;
  std::vector<long> Values(const std::string& kind) const;
  int Count(const std::string& kind) const;
  static void Word(int handle, long value, void* user);
  static void BookMark(int handle, long value, void* user);
  static void Complete(int handle, long value, void* user);
  static void Attribute(int handle, long value, void* user);
};

class LayerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The index of libespeak-ng's British English voice.
  int EnglishIndex();
  // Speaks `text` on `handle` and dispatches messages until its completion.
  int SpeakAndWait(int handle, const std::string& text, Notifications& seen, int start = 0, int tagged = 0);
  // Dispatches messages until `seen` has `completes` completions.
  void WaitForCompletes(Notifications& seen, int completes);
  // The trace lines written since the fixture began.
  std::vector<std::string> Traces() const;
  static std::uint64_t SynthesizedTexts() { return SpeechSynthesizedTexts(); }

 private:
  testing_support::ScopedEnv audio_{"QRVLX_AUDIO", "file"};
  testing_support::ScopedEnv scale_{"QRVLX_TIME_SCALE", "100"};
};

}  // namespace tts_test

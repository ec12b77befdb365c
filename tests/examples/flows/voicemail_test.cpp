// Voicemail: recordings ended by "#" and by silence, recording again, a message not
// kept, a caller who hangs up while recording.
#include <algorithm>
#include <map>

#include "flows_fixture.h"
#include "voicemail.h"

namespace flows_test {
namespace {

TEST_F(FlowTest, VoicemailRecordsPlaysBackAndKeepsWhatTheCallerSaves) {
  // What the caller does at each cue of the call, in order: "speak#" speaks and
  // presses "#", "speak" speaks and falls silent, a digit answers the menu, "" does
  // nothing, "hangup" hangs up.
  struct Case {
    const char* name;
    std::vector<std::string> actions;
    bool saved;
    int recordings;
    std::string error;
  };
  const Case cases[] = {
      {"ended by #, saved", {"speak#", "1"}, true, 1, ""},
      {"ended by silence, recorded again, saved", {"speak", "2", "speak#", "1"}, true, 2, ""},
      {"no choice: not kept", {"speak#", ""}, false, 1, ""},
      {"the limit of recordings", {"speak#", "2", "speak#", "2"}, false, 2, ""},
      {"hung up while recording", {"hangup"}, false, 1, "error 20102: Caller hung up."},
  };
  const voicemail::Prompts prompts{Prompt("greeting", 1), Prompt("menu", 1), Prompt("saved", 0.5), Prompt("bye", 0.5)};
  const voicemail::Settings settings{2, 30, 3};
  const Bytes speech(8000, 0x20);  // one second of (loud) 8-bit PCM
  testing_support::Write(dir_.path() / "speech.wav", testing_support::Wave(speech, 8000));
  const auto message = dir_.path() / "message.wav";

  qrvlx::app::Line& line = Place("Voicemail", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answer(line, 1);
    std::size_t next = 0;
    const auto act = [&](const std::string&) {
      ASSERT_LT(next, c.actions.size());
      const std::string& action = c.actions[next++];
      if (action.starts_with("speak")) {
        ASSERT_EQ(FarEnd("SPEAK 1 " + (dir_.path() / "speech.wav").string() + " after=1000"), "OK");
        if (action == "speak#") {
          ASSERT_EQ(FarEnd("DIGITS 1 # after=2500"), "OK");
        }
      } else if (action == "hangup") {
        ASSERT_EQ(FarEnd("HANGUP 1 after=1000"), "OK");
      } else if (!action.empty()) {
        ASSERT_EQ(FarEnd("DIGITS 1 " + action + " after=300"), "OK");
      }
    };
    const voicemail::Outcome outcome = voicemail::TakeMessage(line, prompts, settings, message, act);
    EXPECT_EQ(outcome.error, c.error);
    EXPECT_EQ(outcome.saved, c.saved);
    EXPECT_EQ(outcome.recordings, c.recordings);
    EXPECT_EQ(next, c.actions.size());
    EXPECT_EQ(std::filesystem::exists(message), c.saved);
    if (c.saved) {
      const Bytes kept = testing_support::DataChunk(testing_support::Read(message));
      EXPECT_NE(std::search(kept.begin(), kept.end(), speech.begin(), speech.end()), kept.end());
    }
    (void)line.OnHook();
    (void)line.Set("HangupDetected", false);
  }
}

}  // namespace
}  // namespace flows_test

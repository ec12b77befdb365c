// Speaking through the layer on the file back end's wave device: words, marks,
// completion, pause and resume, the cache, files, and texts the engine refuses.
#include <algorithm>
#include <fstream>

#include "platform/kernel/last_error.h"
#include "platform/window/window.h"
#include "speech.h"
#include "tests/support/test_main.h"
#include "tests/tts/layer_fixture.h"

namespace tts_test {
namespace {

// Same call as SpeakAndWait but returns at once without pumping, for cases that act while speech
// runs or that expect a refusal.
int Speak(int handle, const std::string& text, Notifications& seen, int tagged = 0) {
  return TTSSpeak(handle, text.c_str(), static_cast<int>(text.size()), 0, tagged, &Notifications::Attribute,
                  &Notifications::BookMark, &Notifications::Complete, &Notifications::Word, &seen);
}

// Word events are byte offsets into the text: sorted, the first equal to the start, each at offset
// 0 or just after a space, and the single completion is the last event.
TEST_F(LayerTest, WordsAreByteOffsetsInOrderWithOneCompletion) {
  struct Case {
    std::string text;
    int start;
  };
  // The third case starts at byte 21, the 's' of "start", so its first word event must be 21.
  const Case cases[] = {
      {"Hello there, my old friend. How are you today?", 0},
      {"A na\xc3\xafve caf\xc3\xa9 r\xc3\xa9sum\xc3\xa9 for \xc3\xa9lodie and \xe2\x82\xac five.", 0},
      {"Skip these words and start here please.", 21},
  };
  const int handle = TTSOpen(EnglishIndex(), 0, false);
  ASSERT_GT(handle, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Notifications seen;
    ASSERT_EQ(SpeakAndWait(handle, c.text, seen, c.start), 0);
    const std::vector<long> words = seen.Values("word");
    ASSERT_FALSE(words.empty());
    EXPECT_TRUE(std::ranges::is_sorted(words));
    EXPECT_EQ(words.front(), c.start);
    for (long offset : words) {
      ASSERT_LT(offset, static_cast<long>(c.text.size()));
      // The byte before each offset must be a space, so an offset that lands inside a word fails
      // the check.
      EXPECT_TRUE(offset == 0 || c.text[static_cast<std::size_t>(offset - 1)] == ' ') << offset << " starts no word";
    }
    EXPECT_EQ(seen.Count("complete"), 1);
    EXPECT_EQ(seen.events.back().kind, "complete");
    EXPECT_TRUE(TTSIsComplete(handle));
  }
  // A start beyond the text speaks nothing of it, and still completes.
  Notifications nothing;
  // "Short text." is 11 bytes, so a start of 99 lies past its end.
  ASSERT_EQ(SpeakAndWait(handle, "Short text.", nothing, 99), 0);
  EXPECT_EQ(nothing.Count("word"), 0);
  EXPECT_EQ(nothing.Count("complete"), 1);
  EXPECT_EQ(TTSClose(handle), 0);
}

// The same text is spoken tagged and untagged; only tagged speech turns the two marks, one with
// double quotes and one with single quotes and a space before "/>", into bookmarks 7 and 42 in
// order.
TEST_F(LayerTest, MarksAreBookmarksOnlyInTaggedTexts) {
  const std::string text = "Press one <mark name=\"7\"/> for sales, <mark name='42' /> two for support.";
  const int handle = TTSOpen(EnglishIndex(), 0, false);
  ASSERT_GT(handle, 0);
  struct Case {
    int tagged;
    std::vector<long> marks;
  };
  for (const Case& c : {Case{1, {7, 42}}, Case{0, {}}}) {
    SCOPED_TRACE(c.tagged);
    Notifications seen;
    ASSERT_EQ(SpeakAndWait(handle, text, seen, 0, c.tagged), 0);
    EXPECT_EQ(seen.Values("bookmark"), c.marks);
    EXPECT_EQ(seen.Count("complete"), 1);
  }
  EXPECT_EQ(TTSClose(handle), 0);
}

// Each refused call returns 1, sets the expected last error, and leaves the handle reporting
// complete.
TEST_F(LayerTest, RefusedTextsFailAndLeaveTheHandleIdle) {
  const int handle = TTSOpen(EnglishIndex(), 0, false);
  ASSERT_GT(handle, 0);
  struct Case {
    const char* name;
    std::string text;
    int tagged;
    long code;
  };
  // The first case is one byte longer than kTTSMaxText.
  const Case cases[] = {
      {"too long", std::string(kTTSMaxText + 1, 'a'), 0, 25517},
      {"invalid UTF-8", "caf\xc3 au lait \xff", 0, static_cast<long>(speech::TTSERR_INVALIDCHAR)},
      {"broken tag", "Press <mark name=\"7\" for sales.", 1, static_cast<long>(speech::TTSERR_INVALIDPARAM)},
      {"non-numeric mark", "Press <mark name=\"seven\"/> now.", 1, static_cast<long>(speech::TTSERR_INVALIDPARAM)},
      {"other tag", "Press <b>one</b> now.", 1, static_cast<long>(speech::TTSERR_INVALIDPARAM)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Notifications seen;
    EXPECT_EQ(Speak(handle, c.text, seen, c.tagged), 1);
    EXPECT_EQ(static_cast<std::int32_t>(platform::GetLastError()), c.code);
    EXPECT_TRUE(TTSIsComplete(handle)) << "a refused text left the handle speaking";
  }
  Notifications seen;
  // handle + 1 was not opened by this test; both calls on it leave the same last error, and
  // TTSIsComplete is still expected to return true for it.
  EXPECT_EQ(Speak(handle + 1, "Hello.", seen), 1);
  EXPECT_EQ(platform::GetLastError(), 25511u);
  EXPECT_TRUE(TTSIsComplete(handle + 1));
  EXPECT_EQ(platform::GetLastError(), 25511u);

  // The longest text is taken; stopped at once, it completes once.
  const std::string longest(kTTSMaxText, 'a');
  Notifications stopped;
  EXPECT_EQ(Speak(handle, longest, stopped), 0);
  // Stopping straight after the call must still deliver a completion for WaitForCompletes to see.
  EXPECT_EQ(TTSStop(handle), 0);
  WaitForCompletes(stopped, 1);
  EXPECT_TRUE(TTSIsComplete(handle));
  EXPECT_EQ(TTSClose(handle), 0);
}

// Pumps until three words are heard, then pauses; the pause reports the last word offset and
// produces the first completion. After the resume, the first word is paused_at again, so the word
// heard last is repeated.
TEST_F(LayerTest, ResumeAfterPauseStartsAtTheLastWordHeard) {
  const std::string text =
      "One two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen.";
  const int handle = TTSOpen(EnglishIndex(), 0, false);
  ASSERT_GT(handle, 0);
  Notifications seen;
  ASSERT_EQ(Speak(handle, text, seen), 0);
  ASSERT_EQ(platform::PumpMessagesUntil([&] { return seen.Count("word") >= 3; }, std::chrono::minutes(1)),
            platform::PumpResult::kDone);
  EXPECT_FALSE(TTSIsComplete(handle));
  long paused_at = -1;
  ASSERT_EQ(TTSPause(handle, &paused_at), 0);
  EXPECT_EQ(paused_at, seen.Values("word").back());
  WaitForCompletes(seen, 1);
  // Events from this index on belong to the resumed speech.
  const std::size_t before = seen.events.size();

  ASSERT_EQ(TTSResume(handle, 0), 0);
  WaitForCompletes(seen, 2);
  std::vector<long> resumed;
  for (std::size_t i = before; i < seen.events.size(); ++i) {
    if (seen.events[i].kind == "word") resumed.push_back(seen.events[i].value);
  }
  ASSERT_FALSE(resumed.empty());
  EXPECT_EQ(resumed.front(), paused_at);
  EXPECT_TRUE(std::ranges::is_sorted(resumed));
  EXPECT_EQ(TTSClose(handle), 0);
}

// SynthesizedTexts counts only texts the engine actually synthesised, so two identical requests on
// one handle should add exactly 1 and yield identical word offsets.
TEST_F(LayerTest, ARepeatedTextIsNotSynthesisedAgain) {
  const std::string text = "Thank you for calling. Your account balance is forty two dollars.";
  const int handle = TTSOpen(EnglishIndex(), 0, false);
  ASSERT_GT(handle, 0);
  const std::uint64_t before = SynthesizedTexts();
  Notifications first, second;
  ASSERT_EQ(SpeakAndWait(handle, text, first), 0);
  ASSERT_EQ(SpeakAndWait(handle, text, second), 0);
  EXPECT_EQ(SynthesizedTexts() - before, 1u);
  EXPECT_EQ(first.Values("word"), second.Values("word"));
  EXPECT_EQ(TTSClose(handle), 0);
}

TEST_F(LayerTest, SpeakFileSpeaksTheFileOrGivesTheOpenError) {
  const int handle = TTSOpen(EnglishIndex(), 0, false);
  ASSERT_GT(handle, 0);
  testing_support::TempDir dir;
  const auto path = dir.path() / "prompt.txt";
  std::ofstream(path) << "Welcome to the bank.";
  Notifications seen;
  ASSERT_EQ(TTSSpeakFile(handle, path.c_str(), 0, 0, &Notifications::Attribute, &Notifications::BookMark,
                         &Notifications::Complete, &Notifications::Word, &seen),
            0);
  WaitForCompletes(seen, 1);
  // "Welcome " is 8 bytes, so "to" starts at 8, "the" at 11 and "bank" at 15.
  EXPECT_EQ(seen.Values("word"), (std::vector<long>{0, 8, 11, 15}));

  const auto missing = dir.path() / "missing.txt";
  // A missing file returns 1 with last error 2 from the failed open; no callbacks are passed
  // because nothing is spoken.
  EXPECT_EQ(TTSSpeakFile(handle, missing.c_str(), 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(platform::GetLastError(), 2u);
  EXPECT_EQ(TTSClose(handle), 0);
}

}  // namespace
}  // namespace tts_test

// The control speaking on the file back end's wave device: the audio in its WAV,
// the log's "Vrbsk:" lines, the events and waits, pause and resume, the cache.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/kernel/root.h"
#include "tests/support/wave_bytes.h"
#include "tests/tts/control_fixture.h"

namespace tts_test {
namespace {

namespace fs = std::filesystem;

// The samples of the newest stream the file back end wrote (16-bit mono).
std::vector<std::int16_t> NewestStream(unsigned* rate) {
  // The path that sorts last lexicographically is taken as the newest stream.
  fs::path newest;
  for (const auto& entry : fs::directory_iterator(platform::MachineRoot() / "wave" / "out")) {
    newest = std::max(newest, entry.path());
  }
  const testing_support::Bytes wav = testing_support::Read(newest);
  // 44 bytes is the canonical WAV header. Shorter files give no samples and leave *rate untouched;
  // otherwise the rate is header bytes 24 to 27, little-endian.
  if (wav.size() < 44) return {};
  *rate = wav[24] | (wav[25] << 8) | (wav[26] << 16) | (static_cast<unsigned>(wav[27]) << 24);
  const testing_support::Bytes data = testing_support::DataChunk(wav);
  std::vector<std::int16_t> samples(data.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Samples are little-endian 16-bit; a trailing odd byte is dropped by the size / 2 above.
    samples[i] = static_cast<std::int16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  }
  return samples;
}

TEST_F(ControlTest, AssignWaveDeviceSpeaksIntoTheWaveFileAndLogs) {
  platform::Control* tts = PlaceTts();
  ASSERT_NE(tts, nullptr);
  ASSERT_TRUE(tts->SetProperty("Log", std::int32_t{1}).has_value());
  const std::int32_t english = EnglishIndex(tts);
  Call(tts, "AssignWaveDevice", {english, 0});
  const std::string text = "Your call is important to us. Please stay on the line.";
  Call(tts, "Speak", {text, 0, false});

  unsigned rate = 0;
  const std::vector<std::int16_t> samples = NewestStream(&rate);
  EXPECT_EQ(rate, 11025u);
  // More than 2 × rate samples means over two seconds of mono audio; at 11025 Hz that is 22050
  // samples.
  ASSERT_GT(samples.size(), rate * 2u) << "under two seconds of audio";
  double sum = 0;
  for (std::int16_t s : samples) sum += static_cast<double>(s) * s;
  // The root mean square must exceed 500, which rules out all-zero or near-silent output.
  EXPECT_GT(std::sqrt(sum / static_cast<double>(samples.size())), 500.0) << "the audio is silent";

  const std::vector<std::string> log = LogLines();
  // Each entry only has to appear as a substring of some line, so prefixes such as "Vrbsk:Event
  // Complete(" match any value.
  for (const std::string& line : {
           std::string("Vrbsk:Log=1"),
           std::string("Vrbsk:Method:AssignWaveDevice()"),
           "    EngineIndex:" + std::to_string(english),
           std::string("    DeviceIndex:0"),
           std::string("Vrbsk:Method:AssignWaveDevice() Returns DeviceHandle = "),
           std::string("Vrbsk:Method:Speak()"),
           "         String:'" + text + "'",
           std::string("         Offset:0"),
           std::string("       UseCodes:0"),
           std::string("Vrbsk:Event WordPosition(0)"),
           std::string("Vrbsk:Event Complete("),
           std::string("Vrbsk:Method:Speak() Returns OK"),
           // The layer traces into the log once this control's Log is given to it.
           std::string("SetLog(1)"),
           std::string("TTSSpeak(1, 0x"),
       }) {
    SCOPED_TRACE(line);
    EXPECT_TRUE(Contains(log, line));
  }
}

TEST_F(ControlTest, WordsMarksAndCompletionArriveAsEvents) {
  platform::Control* tts = PlaceTts();
  ASSERT_NE(tts, nullptr);
  Call(tts, "AssignWaveDevice", {EnglishIndex(tts), 0});
  // Nothing reached yet: a wait for a bookmark returns at completion with 0.
  Call(tts, "SpeakAsync", {"No marks here.", 0, true});
  // The text has no marks, so the wait can only end at completion, and it then returns 0.
  EXPECT_EQ(*Call(tts, "WaitBookMark").ToLong(), 0);
  EXPECT_EQ(Events("Complete").size(), 1u);

  struct Case {
    std::string text;
    bool use_codes;
    std::vector<std::int32_t> marks;
    bool words_after_blanks;  // false: tags spoken as text, their parts are words too
  };
  // In the second case use_codes is false, so the tag is spoken as text and gives no marks. The
  // third case has multi-byte UTF-8; offsets are byte positions, since they are checked against
  // text.size() and text[offset - 1].
  const Case cases[] = {
      {"Press one <mark name=\"7\"/> for sales, <mark name='42'/> two for support.", true, {7, 42}, true},
      {"Press one <mark name=\"7\"/> for sales.", false, {}, false},
      {"A na\xc3\xafve caf\xc3\xa9 r\xc3\xa9sum\xc3\xa9 for \xc3\xa9lodie and \xe2\x82\xac five.", false, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    events_.clear();
    Call(tts, "SpeakAsync", {c.text, 0, c.use_codes});
    std::vector<std::int32_t> waited;
    // One wait per expected mark; the values must come back in the order of the text.
    for (std::size_t i = 0; i < c.marks.size(); ++i) waited.push_back(*Call(tts, "WaitBookMark").ToLong());
    EXPECT_EQ(waited, c.marks);
    EXPECT_FALSE(*Call(tts, "WaitComplete").ToBool());
    EXPECT_EQ(Events("BookMark"), c.marks);
    const std::vector<std::int32_t> words = Events("WordPosition");
    ASSERT_FALSE(words.empty());
    EXPECT_TRUE(std::ranges::is_sorted(words));
    for (std::int32_t offset : words) {
      ASSERT_LT(offset, static_cast<std::int32_t>(c.text.size()));
      if (c.words_after_blanks) {
        // With tags removed or absent, each word starts the text or follows a blank.
        EXPECT_TRUE(offset == 0 || c.text[static_cast<std::size_t>(offset - 1)] == ' ') << offset;
      }
    }
    // Exactly one Complete arrives, and its value is the last word's offset.
    EXPECT_EQ(Events("Complete"), std::vector<std::int32_t>{words.back()}) << "one Complete, with the last word";
    EXPECT_EQ(*Call(tts, "GetWord").ToLong(), words.back());
    EXPECT_FALSE(*Call(tts, "IsSpeaking").ToBool());
    // After completion the waits return at once.
    EXPECT_EQ(*Call(tts, "WaitWord").ToLong(), words.back());
  }
}

TEST_F(ControlTest, ResumeAfterPauseRestartsAtTheLastWordHeard) {
  platform::Control* tts = PlaceTts();
  ASSERT_NE(tts, nullptr);
  Call(tts, "AssignWaveDevice", {EnglishIndex(tts), 0});
  Call(tts, "SpeakAsync",
       {"One two three four five six seven eight nine ten eleven twelve thirteen fourteen.", 0, false});
  EXPECT_TRUE(*Call(tts, "IsSpeaking").ToBool());
  // Letting three words go by makes the pause land mid-text, so the word position is past 0.
  for (int i = 0; i < 3; ++i) Call(tts, "WaitWord");
  Call(tts, "Pause");
  // Waiting for completion after the pause lets its events settle before GetWord is read.
  Call(tts, "WaitComplete");
  const std::int32_t paused_at = *Call(tts, "GetWord").ToLong();
  EXPECT_GT(paused_at, 0);
  events_.clear();
  Call(tts, "Resume", {0});
  Call(tts, "WaitComplete");
  const std::vector<std::int32_t> words = Events("WordPosition");
  ASSERT_FALSE(words.empty());
  // Resume(0) picks up at the word reached before the pause, not at the start of the text.
  EXPECT_EQ(words.front(), paused_at);
  EXPECT_EQ(Events("Complete").size(), 1u);
}

TEST_F(ControlTest, ARepeatedTextIsNotSynthesisedAgainAndReassigningReplacesTheEngine) {
  platform::Control* tts = PlaceTts();
  ASSERT_NE(tts, nullptr);
  ASSERT_TRUE(tts->SetProperty("Log", std::int32_t{1}).has_value());
  const std::int32_t english = EnglishIndex(tts);
  Call(tts, "AssignWaveDevice", {english, 0});
  // The counter is read before speaking, so only this test's syntheses are counted. The second
  // Speak reuses the first audio yet still raises its own Complete.
  const std::uint64_t before = SynthesizedTexts();
  const std::string text = "For opening hours, press two.";
  Call(tts, "Speak", {text, 0, false});
  Call(tts, "Speak", {text, 0, false});
  EXPECT_EQ(SynthesizedTexts() - before, 1u);
  EXPECT_EQ(Events("Complete").size(), 2u);

  // Each assignment closes the engine before: the same table entry comes back.
  const std::size_t logged = LogLines().size();
  for (int i = 0; i < 3; ++i) Call(tts, "AssignWaveDevice", {english, 0});
  const std::vector<std::string> log = LogLines();
  // Only lines logged after the earlier size are counted. Each of the three assignments must
  // return handle 1.
  const auto handles = std::count_if(log.begin() + static_cast<std::ptrdiff_t>(logged), log.end(), [](const std::string& line) {
    return line.find("Vrbsk:Method:AssignWaveDevice() Returns DeviceHandle = 1") != std::string::npos;
  });
  EXPECT_EQ(handles, 3);
  Call(tts, "UnAssignDevice");
  // After UnAssignDevice the control behaves as never assigned: 25511 again.
  EXPECT_EQ(tts->Call("Speak", {text, 0, false}).error().scode, platform::CtlErrorScode(25511));
}

}  // namespace
}  // namespace tts_test

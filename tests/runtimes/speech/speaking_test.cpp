// Speaking into a recording destination: audio, words, marks, starts and stops.
#include <algorithm>
#include <cstring>

#include "tests/runtimes/speech/speech_fixture.h"

namespace speech_test {
namespace {

const std::string kSentence = "The quick brown fox jumps over the lazy dog, and then it runs away.";

// At each rate the audio lasts what espeak-ng's own rendering lasts, and is speech.
TEST_F(SpeechTest, SpokenAudioMatchesEspeakAtEveryRate) {
  double reference = EspeakDuration("en-gb", kSentence);
  ASSERT_GT(reference, 1.0);
  TTSMODEINFOA english = EnglishMode();
  for (DWORD rate : {11025u, 8000u, 6000u}) {
    SCOPED_TRACE(rate);
    auto* dest = new RecordingDestination(rate);
    auto* sinks = new RecordingSinks();
    {
      ComPtr<ITTSCentralA> engine = Select(english, dest, sinks);
      ASSERT_TRUE(engine);
      ASSERT_EQ(SpeakAndWait(engine.Get(), sinks, kSentence), platform::S_OK);
    }
    EXPECT_NEAR(SpokenDuration(dest->samples, rate), reference, reference * 0.1);
    EXPECT_GT(Rms(dest->samples), 500.0) << "the audio is silent";
    EXPECT_EQ(dest->claims, 1);
    EXPECT_EQ(dest->unclaims, 1);
    dest->Release();
    sinks->Release();
  }
}

// Word offsets are byte offsets of word starts in the text as given, in order, and
// each word's bookmark sits before the word's audio, later words later.
TEST_F(SpeechTest, WordPositionsAreByteOffsetsInOrder) {
  struct Case {
    const char* text;
  };
  const Case cases[] = {
      {"Hello there, my old friend. How are you today?"},
      {"A na\xc3\xafve caf\xc3\xa9 r\xc3\xa9sum\xc3\xa9 for \xc3\xa9lodie and \xe2\x82\xac five."},
  };
  TTSMODEINFOA english = EnglishMode();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    auto* dest = new RecordingDestination();
    auto* sinks = new RecordingSinks();
    {
      ComPtr<ITTSCentralA> engine = Select(english, dest, sinks);
      ASSERT_EQ(SpeakAndWait(engine.Get(), sinks, text), platform::S_OK);
    }
    std::vector<DWORD> words = sinks->Values(RecordingSinks::kWord);
    std::size_t blanks = static_cast<std::size_t>(std::count(text.begin(), text.end(), ' '));
    EXPECT_GE(words.size(), blanks) << "too few words reported";
    EXPECT_TRUE(std::is_sorted(words.begin(), words.end()));
    for (DWORD offset : words) {
      ASSERT_LT(offset, text.size());
      EXPECT_TRUE(offset == 0 || text[offset - 1] == ' ') << "offset " << offset << " starts no word";
    }
    // Bookmarks go in at non-decreasing audio positions.
    for (std::size_t i = 1; i < dest->marks.size(); ++i) {
      EXPECT_LE(dest->marks[i - 1].position, dest->marks[i].position);
    }
    EXPECT_GT(dest->marks.back().position, dest->marks.front().position);
    dest->Release();
    sinks->Release();
  }
}

// With tags, each <mark name="N"/> is reported as bookmark N where it stands among
// the words; without tags there are no bookmarks.
TEST_F(SpeechTest, MarkTagsBecomeBookmarksOnlyWhenTagged) {
  const std::string text = "Press one <mark name=\"7\"/> for sales, <mark name='42' /> two for support.";
  TTSMODEINFOA english = EnglishMode();
  struct Case {
    bool tagged;
    std::vector<DWORD> marks;
  };
  for (const Case& c : {Case{true, {7, 42}}, Case{false, {}}}) {
    SCOPED_TRACE(c.tagged);
    auto* dest = new RecordingDestination();
    auto* sinks = new RecordingSinks();
    {
      ComPtr<ITTSCentralA> engine = Select(english, dest, sinks);
      ASSERT_EQ(SpeakAndWait(engine.Get(), sinks, text, c.tagged), platform::S_OK);
    }
    EXPECT_EQ(sinks->Values(RecordingSinks::kBookMark), c.marks);
    if (c.tagged) {
      // Words before a mark come before it: "one" before 7, "sales" before 42, "two" after.
      std::vector<std::pair<int, DWORD>> order;
      for (const auto& event : sinks->events) {
        if (event.kind == RecordingSinks::kWord || event.kind == RecordingSinks::kBookMark)
          order.push_back({event.kind, event.value});
      }
      auto at = [&](RecordingSinks::Kind kind, DWORD value) {
        return std::find(order.begin(), order.end(), std::pair<int, DWORD>{kind, value}) - order.begin();
      };
      auto one = at(RecordingSinks::kWord, static_cast<DWORD>(text.find("one")));
      auto sales = at(RecordingSinks::kWord, static_cast<DWORD>(text.find("sales")));
      auto two = at(RecordingSinks::kWord, static_cast<DWORD>(text.find("two")));
      EXPECT_LT(one, at(RecordingSinks::kBookMark, 7));
      EXPECT_LT(at(RecordingSinks::kBookMark, 7), sales);
      EXPECT_LT(sales, at(RecordingSinks::kBookMark, 42));
      EXPECT_LT(at(RecordingSinks::kBookMark, 42), two);
      EXPECT_LT(two, static_cast<long>(order.size()));
    }
    dest->Release();
    sinks->Release();
  }
}

// Every text gets one AudioStart and one AudioStop, an empty one too, in order.
TEST_F(SpeechTest, OneStartAndStopPerTextEvenEmpty) {
  TTSMODEINFOA english = EnglishMode();
  auto* dest = new RecordingDestination();
  auto* sinks = new RecordingSinks();
  {
    ComPtr<ITTSCentralA> engine = Select(english, dest, sinks);
    for (const char* text : {"", "One.", "", "<mark name=\"3\"/>"}) {
      std::string given = text;
      ASSERT_EQ(engine->TextData(CHARSET_TEXT, TTSDATAFLAG_TAGGED,
                                 SDATA{given.data(), static_cast<DWORD>(given.size() + 1)},
                                 static_cast<ITTSBufNotifySink*>(sinks), IID_ITTSBufNotifySink),
                platform::S_OK);
    }
    WaitForStops(sinks, 4);
  }
  std::vector<RecordingSinks::Kind> kinds;
  for (const auto& event : sinks->events) {
    if (event.kind == RecordingSinks::kAudioStart || event.kind == RecordingSinks::kAudioStop)
      kinds.push_back(event.kind);
  }
  std::vector<RecordingSinks::Kind> expected;
  for (int i = 0; i < 4; ++i) {
    expected.push_back(RecordingSinks::kAudioStart);
    expected.push_back(RecordingSinks::kAudioStop);
  }
  EXPECT_EQ(kinds, expected);
  EXPECT_EQ(sinks->Count(RecordingSinks::kTextDone), 4);
  EXPECT_EQ(sinks->Values(RecordingSinks::kBookMark), std::vector<DWORD>{3});
  dest->Release();
  sinks->Release();
}

// A long text on one engine does not hold up a short one on another: the short one
// ends while the long one is still being synthesised.
TEST_F(SpeechTest, ShortTextIsNotDelayedByALongOneOnAnotherEngine) {
  std::string long_text;
  for (int i = 0; i < 40; ++i) long_text += "This is sentence number " + std::to_string(i) + " of a long text. ";
  TTSMODEINFOA english = EnglishMode();
  auto* long_dest = new RecordingDestination();
  auto* long_sinks = new RecordingSinks();
  auto* short_dest = new RecordingDestination();
  auto* short_sinks = new RecordingSinks();
  {
    ComPtr<ITTSCentralA> long_engine = Select(english, long_dest, long_sinks);
    ComPtr<ITTSCentralA> short_engine = Select(english, short_dest, short_sinks);
    ASSERT_EQ(long_engine->TextData(CHARSET_TEXT, 0,
                                    SDATA{long_text.data(), static_cast<DWORD>(long_text.size() + 1)},
                                    static_cast<ITTSBufNotifySink*>(long_sinks), IID_ITTSBufNotifySink),
              platform::S_OK);
    ASSERT_EQ(SpeakAndWait(short_engine.Get(), short_sinks, "Hello."), platform::S_OK);
    EXPECT_EQ(long_sinks->Count(RecordingSinks::kAudioStop), 0) << "the long text ended first";
    EXPECT_GT(Rms(short_dest->samples), 500.0);
    WaitForStops(long_sinks, 1);
    EXPECT_GE(long_sinks->Values(RecordingSinks::kWord).size(), 40u * 8u);
  }
  for (IUnknown* object : std::initializer_list<IUnknown*>{static_cast<IAudio*>(long_dest),
                                                          static_cast<ITTSNotifySinkA*>(long_sinks),
                                                          static_cast<IAudio*>(short_dest),
                                                          static_cast<ITTSNotifySinkA*>(short_sinks)}) {
    object->Release();
  }
}

// AudioReset ends the text with one AudioStop; what was not heard is not reported.
TEST_F(SpeechTest, ResetEndsTheTextAndDiscardsTheQueue) {
  TTSMODEINFOA english = EnglishMode();
  auto* dest = new RecordingDestination();
  auto* sinks = new RecordingSinks();
  {
    ComPtr<ITTSCentralA> engine = Select(english, dest, sinks);
    std::string first = "First text that goes on for a while. And a while longer.";
    std::string second = "Second text.";
    for (std::string* text : {&first, &second}) {
      ASSERT_EQ(engine->TextData(CHARSET_TEXT, 0, SDATA{text->data(), static_cast<DWORD>(text->size() + 1)},
                                 static_cast<ITTSBufNotifySink*>(sinks), IID_ITTSBufNotifySink),
                platform::S_OK);
    }
    // Reset before the engine had its turn: the first text still starts and stops once.
    ASSERT_EQ(engine->AudioReset(), platform::S_OK);
    EXPECT_EQ(sinks->Count(RecordingSinks::kAudioStart), 1);
    EXPECT_EQ(sinks->Count(RecordingSinks::kAudioStop), 1);
    EXPECT_EQ(dest->flushes, 1);
    EXPECT_FALSE(dest->claimed);
    // Nothing of either text is reported later.
    std::size_t events = sinks->events.size();
    ASSERT_EQ(SpeakAndWait(engine.Get(), sinks, "Third."), platform::S_OK);
    for (std::size_t i = events; i < sinks->events.size(); ++i) {
      if (sinks->events[i].kind == RecordingSinks::kWord) {
        EXPECT_EQ(sinks->events[i].value, 0u);
      }
    }
  }
  dest->Release();
  sinks->Release();
}

}  // namespace
}  // namespace speech_test

// The cache of synthesised texts, the attributes and the refusal of bad texts.
#include "platform/kernel/registry.h"
#include "platform/ui/prompter.h"
#include "platform/window/window.h"
#include "tests/runtimes/speech/speech_fixture.h"

namespace speech_test {
namespace {

// What one Speak call added: its audio and the values of its word and bookmark events.
struct Spoken {
  std::vector<std::int16_t> samples;
  std::vector<DWORD> words;
  std::vector<DWORD> marks;
};

class CacheTest : public SpeechTest {
 protected:
  // The destination and the sinks collect across calls, so their sizes are taken first and only
  // what this text added is copied out.
  Spoken Speak(ITTSCentralA* engine, RecordingDestination* dest, RecordingSinks* sinks, const std::string& text) {
    std::size_t samples = dest->samples.size();
    std::size_t events = sinks->events.size();
    EXPECT_EQ(SpeakAndWait(engine, sinks, text, true), platform::S_OK);
    Spoken spoken;
    spoken.samples.assign(dest->samples.begin() + static_cast<std::ptrdiff_t>(samples), dest->samples.end());
    for (std::size_t i = events; i < sinks->events.size(); ++i) {
      if (sinks->events[i].kind == RecordingSinks::kWord) spoken.words.push_back(sinks->events[i].value);
      if (sinks->events[i].kind == RecordingSinks::kBookMark) spoken.marks.push_back(sinks->events[i].value);
    }
    return spoken;
  }
};

// A repeated text comes from the cache: the same audio, words and marks, and no
// synthesis; a new speed or another text is synthesised.
TEST_F(CacheTest, RepeatedTextIsNotSynthesisedAgain) {
  // The mark tag carries the number 5 that the bookmark events must report, from synthesis and
  // from the cache alike.
  const std::string prompt = "Welcome to the <mark name=\"5\"/> demo line. Please hold.";
  // The test keeps the reference it created the objects with and drops it only after the block, so
  // the engine releases its own references first.
  auto* dest = new RecordingDestination();
  auto* sinks = new RecordingSinks();
  {
    ComPtr<ITTSCentralA> engine = Select(EnglishMode(), dest, sinks);
    std::uint64_t before = SynthesizedTexts();
    Spoken first = Speak(engine.Get(), dest, sinks, prompt);
    // SynthesizedTexts counts real synthesis runs, so a cache hit leaves it unchanged.
    EXPECT_EQ(SynthesizedTexts(), before + 1);
    Spoken repeat = Speak(engine.Get(), dest, sinks, prompt);
    EXPECT_EQ(SynthesizedTexts(), before + 1) << "the repeat was synthesised";
    EXPECT_EQ(repeat.samples, first.samples);
    EXPECT_EQ(repeat.words, first.words);
    EXPECT_EQ(repeat.marks, std::vector<DWORD>{5});

    ComPtr<ITTSAttributesA> attributes;
    ASSERT_EQ(engine->QueryInterface(IID_ITTSAttributesA, attributes.PutVoid()), platform::S_OK);
    // The speed is part of what the cache matches on, so the same text at 250 must be synthesised
    // again, and faster speech gives fewer samples.
    ASSERT_EQ(attributes->SpeedSet(250), platform::S_OK);
    Spoken faster = Speak(engine.Get(), dest, sinks, prompt);
    EXPECT_EQ(SynthesizedTexts(), before + 2) << "a new speed must miss";
    EXPECT_LT(faster.samples.size(), first.samples.size());
  }
  dest->Release();
  sinks->Release();
}

TEST_F(CacheTest, SizeZeroTurnsTheCacheOff) {
  // The cache settings live under this machine key; a SizeKB of "0" turns the cache off.
  std::string key = std::string("HKEY_LOCAL_MACHINE\\") + kCacheSettingsKey;
  ASSERT_TRUE(platform::registry::CreateKey(key).has_value());
  // The registry helpers return 0 on success.
  ASSERT_EQ(platform::registry::SetString(key, "SizeKB", "0"), 0u);
  auto* dest = new RecordingDestination();
  auto* sinks = new RecordingSinks();
  {
    ComPtr<ITTSCentralA> engine = Select(EnglishMode(), dest, sinks);
    std::uint64_t before = SynthesizedTexts();
    Speak(engine.Get(), dest, sinks, "Not kept.");
    Speak(engine.Get(), dest, sinks, "Not kept.");
    // With no cache, both identical texts are synthesised.
    EXPECT_EQ(SynthesizedTexts(), before + 2);
  }
  // The key is removed so later tests get the default cache.
  ASSERT_EQ(platform::registry::DeleteTree(key), 0u);
  dest->Release();
  sinks->Release();
}

// Bad texts are refused at TextData with a code that says why, and nothing is spoken.
TEST_F(SpeechTest, BadTextsAreRefused) {
  struct Case {
    const char* name;
    std::string text;
    bool tagged;
    HRESULT result;
  };
  // Bad UTF-8 gives INVALIDCHAR whether or not the text is tagged; tag errors are checked only on
  // tagged text; "huge" is one byte over kMaxTextBytes and is refused as QUEUEFULL.
  const Case cases[] = {
      {"invalid UTF-8", "caf\xc3(", false, TTSERR_INVALIDCHAR},
      {"overlong UTF-8", "a\xc0\xaf", false, TTSERR_INVALIDCHAR},
      {"cut UTF-8", "end\xe2\x82", true, TTSERR_INVALIDCHAR},
      {"mark without number", "a <mark name=\"x\"/> b", true, TTSERR_INVALIDPARAM},
      {"mark not closed", "a <mark name=\"1\"> b", true, TTSERR_INVALIDPARAM},
      {"mark too large", "a <mark name=\"4294967296\"/>", true, TTSERR_INVALIDPARAM},
      {"unknown tag", "<b>bold</b>", true, TTSERR_INVALIDPARAM},
      {"lone angle", "a < b", true, TTSERR_INVALIDPARAM},
      {"unterminated quote", "<mark name=\"1/>", true, TTSERR_INVALIDPARAM},
      {"huge", std::string(kMaxTextBytes + 1, 'a'), false, TTSERR_QUEUEFULL},
  };
  auto* dest = new RecordingDestination();
  auto* sinks = new RecordingSinks();
  {
    ComPtr<ITTSCentralA> engine = Select(EnglishMode(), dest, sinks);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      std::string text = c.text;
      // The length counts the terminating NUL.
      EXPECT_EQ(engine->TextData(CHARSET_TEXT, c.tagged ? TTSDATAFLAG_TAGGED : 0,
                                 SDATA{text.data(), static_cast<DWORD>(text.size() + 1)},
                                 static_cast<ITTSBufNotifySink*>(sinks), IID_ITTSBufNotifySink),
                c.result);
    }
    std::string fine = "a < b";
    // The phonetic character set is refused as not supported; 6 is the five characters plus the
    // NUL.
    EXPECT_EQ(engine->TextData(CHARSET_IPAPHONETIC, 0, SDATA{fine.data(), 6}, nullptr, IID_ITTSBufNotifySink),
              TTSERR_NOTSUPPORTED);
    // The untagged form of a text with '<' is fine.
    ASSERT_EQ(SpeakAndWait(engine.Get(), sinks, fine), platform::S_OK);
  }
  // Only the last, accepted text started audio, so none of the refused texts was spoken.
  EXPECT_EQ(sinks->Count(RecordingSinks::kAudioStart), 1);
  dest->Release();
  sinks->Release();
}

// Attributes keep to their ranges, read back what was set and report changes.
TEST_F(SpeechTest, AttributesKeepTheirRanges) {
  auto* dest = new RecordingDestination();
  auto* sinks = new RecordingSinks();
  {
    ComPtr<ITTSCentralA> engine = Select(EnglishMode(), dest, sinks);
    ComPtr<ITTSAttributesA> attributes;
    ASSERT_EQ(engine->QueryInterface(IID_ITTSAttributesA, attributes.PutVoid()), platform::S_OK);
    WORD pitch = 0;
    DWORD speed = 0, volume = 0, real_time = 0;
    ASSERT_EQ(attributes->PitchGet(&pitch), platform::S_OK);
    ASSERT_EQ(attributes->SpeedGet(&speed), platform::S_OK);
    ASSERT_EQ(attributes->VolumeGet(&volume), platform::S_OK);
    ASSERT_EQ(attributes->RealTimeGet(&real_time), platform::S_OK);
    // The defaults are read before any set, so the later checks show what the sets changed.
    EXPECT_EQ(pitch, kPitchDefault);
    EXPECT_EQ(speed, kSpeedDefault);
    EXPECT_EQ(volume, kVolumeDefault);
    EXPECT_EQ(real_time, kRealTimeDefault);

    struct Case {
      const char* name;
      HRESULT (*set)(ITTSAttributesA*, DWORD);
      DWORD value;
      HRESULT result;
    };
    auto set_pitch = [](ITTSAttributesA* a, DWORD v) { return a->PitchSet(static_cast<WORD>(v)); };
    auto set_speed = [](ITTSAttributesA* a, DWORD v) { return a->SpeedSet(v); };
    auto set_real = [](ITTSAttributesA* a, DWORD v) { return a->RealTimeSet(v); };
    auto set_volume = [](ITTSAttributesA* a, DWORD v) { return a->VolumeSet(v); };
    // The sets run in order: accepted values stick, and a refused value leaves the one set before
    // it in place, so pitch ends at kPitchMax and speed at kSpeedMin.
    const Case cases[] = {
        {"pitch max", set_pitch, kPitchMax, platform::S_OK},
        {"pitch above", set_pitch, kPitchMax + 1, TTSERR_VALUEOUTOFRANGE},
        {"speed min", set_speed, kSpeedMin, platform::S_OK},
        {"speed below", set_speed, kSpeedMin - 1, TTSERR_VALUEOUTOFRANGE},
        {"speed above", set_speed, kSpeedMax + 1, TTSERR_VALUEOUTOFRANGE},
        {"real time below", set_real, kRealTimeMin - 1, TTSERR_VALUEOUTOFRANGE},
        {"real time", set_real, 200, platform::S_OK},
        {"volume", set_volume, 0x8000'4000, platform::S_OK},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(c.set(attributes.Get(), c.value), c.result);
    }
    ASSERT_EQ(attributes->PitchGet(&pitch), platform::S_OK);
    ASSERT_EQ(attributes->SpeedGet(&speed), platform::S_OK);
    ASSERT_EQ(attributes->VolumeGet(&volume), platform::S_OK);
    EXPECT_EQ(pitch, kPitchMax);
    EXPECT_EQ(speed, kSpeedMin);
    EXPECT_EQ(volume, 0x8000'4000u);
    // Change notices arrive through the message loop, so messages are pumped, for at most a
    // minute, until four have come.
    platform::PumpMessagesUntil([&] { return sinks->Count(RecordingSinks::kAttrib) >= 4; },
                                std::chrono::minutes(1));
    // Exactly one notice comes for each accepted set, in the order of the sets; refused sets send
    // none.
    EXPECT_EQ(sinks->Values(RecordingSinks::kAttrib),
              (std::vector<DWORD>{TTSNSAC_PITCH, TTSNSAC_SPEED, TTSNSAC_REALTIME, TTSNSAC_VOLUME}));
  }
  dest->Release();
  sinks->Release();
}

// The dialogs go to the prompter; a parent that is no window is refused.
TEST_F(SpeechTest, DialogsAreShownThroughThePrompter) {
  // The scripted prompter records each dialog instead of showing it, and the scoped holder
  // installs it only for this test.
  auto prompter = std::make_shared<platform::ui::ScriptedPrompter>();
  platform::ui::ScopedPrompter scoped(prompter);
  auto* dest = new RecordingDestination();
  {
    // No notify sink is given, since the dialogs need none.
    ComPtr<ITTSCentralA> engine = Select(EnglishMode(), dest, nullptr);
    ComPtr<ITTSDialogsA> dialogs;
    ASSERT_EQ(engine->QueryInterface(IID_ITTSDialogsA, dialogs.PutVoid()), platform::S_OK);
    EXPECT_EQ(dialogs->AboutDlg(0, nullptr), platform::S_OK);
    EXPECT_EQ(dialogs->GeneralDlg(0, "Voice settings"), platform::S_OK);
    EXPECT_EQ(dialogs->LexiconDlg(0, nullptr), platform::S_OK);
    EXPECT_EQ(dialogs->TranslateDlg(0, nullptr), platform::S_OK);
    // A handle that is no window is refused before anything is shown, which is why four dialogs
    // are recorded, not five.
    EXPECT_EQ(dialogs->AboutDlg(0x7777'0000'1234ull, nullptr), TTSERR_INVALIDWINDOW);
  }
  auto shown = prompter->Shown();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].kind, "TTSAbout");
  EXPECT_EQ(shown[1].title, "Voice settings");
  // The general dialog shows the current speed in words per minute.
  EXPECT_NE(shown[1].Text().find("Speed: 175 words per minute"), std::string::npos);
  EXPECT_EQ(shown[2].kind, "TTSLexicon");
  EXPECT_EQ(shown[3].kind, "TTSTranslate");
  dest->Release();
}

}  // namespace
}  // namespace speech_test

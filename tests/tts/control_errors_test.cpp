// The control's errors: methods before an assignment, refused assignments and
// texts, each raised with its code, text and help context and written to the log.
#include <algorithm>

#include "speech.h"
#include "tests/tts/control_fixture.h"

namespace tts_test {
namespace {

using platform::Variant;

// Every method listed depends on an assigned device and must fail the same way.
TEST_F(ControlTest, MethodsBeforeAnAssignmentRaise25511) {
  platform::Control* tts = PlaceTts();
  ASSERT_NE(tts, nullptr);
  struct Case {
    const char* method;
    std::vector<Variant> args;
  };
  // Each call gets arguments of the method's usual shape, so the expected failure is the missing
  // assignment and not the argument count.
  const Case cases[] = {
      {"UnAssignDevice", {}},   {"Speak", {"Hello", 0, false}},      {"SpeakAsync", {"Hello", 0, true}},
      {"SpeakFile", {"/x", 0, false}}, {"SpeakFileAsync", {"/x", 0, false}}, {"Stop", {}},
      {"Pause", {}},            {"Resume", {0}},                     {"GetBookMark", {}},
      {"WaitBookMark", {}},     {"GetWord", {}},                     {"WaitWord", {}},
      {"IsSpeaking", {}},       {"WaitComplete", {}},                {"GetPitch", {}},
      {"SetPitch", {50}},       {"GetRealTime", {}},                 {"SetRealTime", {100}},
      {"GetSpeed", {}},         {"SetSpeed", {175}},                 {"GetVolume", {}},
      {"SetVolume", {65535}},   {"DlgAbout", {}},                    {"DlgGeneral", {}},
      {"DlgLexicon", {}},       {"DlgTranslate", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    auto result = tts->Call(c.method, c.args);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(static_cast<std::uint32_t>(result.error().scode), 0x800A63A7u);
    EXPECT_EQ(result.error().help_context, 4011u);
    EXPECT_EQ(result.error().description, verbsapi::kNotAssignedText);
  }
  // Every one of these errors is also written to the log as "Runtime Error 25511 " followed by its
  // text.
  EXPECT_TRUE(Contains(LogLines(), std::string("Runtime Error 25511 ") + verbsapi::kNotAssignedText));
  // The engine queries need no assignment.
  EXPECT_GT(*Call(tts, "GetEngineCount").ToLong(), 0);
}

TEST_F(ControlTest, RefusedAssignmentsAndTextsRaiseTheLayersCode) {
  platform::Control* tts = PlaceTts();
  ASSERT_NE(tts, nullptr);
  const std::int32_t english = EnglishIndex(tts);
  const std::int32_t count = *Call(tts, "GetEngineCount").ToLong();
  // This sentence ends every refused-assignment description, after "returns error N.".
  const std::string hint =
      "  Please make sure your 3rd party TTS engine is installed properly and that the EngineIndex and the "
      "DeviceIndex are valid.";
  struct Assignment {
    const char* method;
    std::int32_t engine, device;
    int code;
  };
  // count is one past the last valid engine index, so it is always a missing engine.
  const Assignment assignments[] = {
      {"AssignWaveDevice", english, 7, 25513},   // no such wave device
      {"AssignWaveDevice", count, 0, 25508},     // no such engine
      {"AssignDialogicDevice", english, 1, 25512},  // no voice-channel destination registered
  };
  for (const Assignment& a : assignments) {
    SCOPED_TRACE(std::string(a.method) + " " + std::to_string(a.engine) + " " + std::to_string(a.device));
    auto result = tts->Call(a.method, {a.engine, a.device});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().scode, platform::CtlErrorScode(a.code));
    // The help context is the code minus 21500; for example, 25513 gives 4013.
    EXPECT_EQ(result.error().help_context, static_cast<std::uint32_t>(a.code - 21500));
    EXPECT_EQ(result.error().description, std::string(a.method) + "(" + std::to_string(a.engine) + ", " +
                                              std::to_string(a.device) + ") returns error " + std::to_string(a.code) +
                                              "." + hint);
    // A failed assignment leaves no engine.
    EXPECT_EQ(tts->Call("Stop").error().scode, platform::CtlErrorScode(25511));
  }
  // GetEngineName with the same out-of-range index raises 25508 too, without any assignment.
  auto name = tts->Call("GetEngineName", {count});
  ASSERT_FALSE(name.has_value());
  EXPECT_EQ(name.error().scode, platform::CtlErrorScode(25508));

  // A working assignment, so the texts below fail on their content alone.
  Call(tts, "AssignWaveDevice", {english, 0});
  struct Text {
    const char* name;
    std::string text;
    bool use_codes;
    long code;
  };
  const Text texts[] = {
      {"too long", std::string(12289, 'a'), false, 25517},
      {"invalid UTF-8", "caf\xc3 au lait", false, static_cast<long>(speech::TTSERR_INVALIDCHAR)},
      {"broken tag", "Press <mark name='1' now.", true, static_cast<long>(speech::TTSERR_INVALIDPARAM)},
      {"non-numeric mark", "Press <mark name='one'/> now.", true, static_cast<long>(speech::TTSERR_INVALIDPARAM)},
  };
  for (const Text& t : texts) {
    SCOPED_TRACE(t.name);
    auto result = tts->Call("Speak", {t.text, 0, t.use_codes});
    ASSERT_FALSE(result.has_value());
    // The scode is the code OR'd into 0x800A0000; for example, 25517 (0x63AD) gives 0x800A63AD.
    EXPECT_EQ(static_cast<std::uint32_t>(result.error().scode), 0x800A0000u | static_cast<std::uint32_t>(t.code));
    EXPECT_TRUE(result.error().description.starts_with("Speak("));
    // A message over 4096 characters is cut there.
    const std::string& text = result.error().description;
    EXPECT_LE(text.size(), 4096u);
    // At 4096 characters the message may have been cut before " returns error N.", so that part is
    // checked only when it is shorter.
    if (text.size() < 4096) {
      EXPECT_NE(text.find(" returns error " + std::to_string(static_cast<int>(t.code)) + "."), std::string::npos);
    }
    // A refused text leaves nothing speaking.
    EXPECT_FALSE(*Call(tts, "IsSpeaking").ToBool());
  }
  // The longest text's message is over 4096 characters: the box says so.
  EXPECT_TRUE(std::ranges::any_of(prompter_->Shown(), [](const platform::ui::Dialog& d) {
    return d.title == "Verbisk/SAPI Error Pop" && d.Text() == "String too long";
  }));
}

}  // namespace
}  // namespace tts_test

// Device parameters and the T1/E1 signalling settings through the line control: what
// a control with and without a line answers, bad ids and texts, and the [Signaling]
// patterns applied when a T1 line is assigned.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "linectl/qrvlx_ctrl.h"
#include "linectl_fixture.h"
#include "platform/com/hresult.h"
#include "platform/control/container.h"
#include "platform/kernel/root.h"
#include "tests/support/test_main.h"

namespace {

using platform::Variant;

// A call's code (0 for success), its error text and its result.
struct Outcome {
  // Zero when the call succeeded; otherwise the error's scode as an unsigned number, so it
  // compares directly with Code() and DISP_E_OVERFLOW.
  std::uint32_t scode = 0;
  std::string text;
  Variant result;
};

// Turns the control's result or error into one Outcome. A success gives scode 0, empty text and
// the result. A failure gives the error's scode and description with an empty Variant, so table
// rows can compare every call the same way.
Outcome Call(platform::Control* c, const std::string& method, std::vector<Variant> args) {
  auto r = c->Call(method, std::move(args));
  if (r) return {0, "", *r};
  return {static_cast<std::uint32_t>(r.error().scode), r.error().description, Variant()};
}

// Builds the scode of a numbered control error by adding it to 0x800A0000; for example,
// Code(20120) is 0x800A0000 + 0x4E98 = 0x800A4E98.
constexpr std::uint32_t Code(unsigned number) { return 0x800A0000u + number; }

class ParametersAndBits : public ::testing::Test {
 protected:
  // The far end is reset before the control is registered, so no board state from an earlier test
  // reaches this one.
  void SetUp() override {
    linectl_test::FarEnd("RESET");
    qrvlx::RegisterQrvlxControl();
  }
  // Both ini files are removed and the far end reset, so the next test starts from no board and no
  // signalling settings.
  void TearDown() override {
    std::filesystem::remove(platform::WindowsDirectory() / "dialogic.ini");
    std::filesystem::remove(platform::WindowsDirectory() / "qrvlx.ini");
    linectl_test::FarEnd("RESET");
  }
  platform::Control* Place(const std::string& name, std::int16_t line) { return linectl_test::PlaceLine(form_, name, line); }
  // The far end is reset after the file is written, so the simulated boards take up the new
  // dialogic.ini text.
  static void Boards(const std::string& text) {
    std::filesystem::create_directories(platform::WindowsDirectory());
    std::ofstream(platform::WindowsDirectory() / "dialogic.ini") << text;
    linectl_test::FarEnd("RESET");
  }

  // Declared before form_, so it is built before the container and destroyed after it.
  linectl_test::Environment env_;
  platform::Container form_{true};
};

TEST_F(ParametersAndBits, ParametersWithAndWithoutALine) {
  // One analog-free board: two voice channels, and a DTI section with two T1 time slots.
  Boards("[Voice1]\nChannels=2\nAnalog=1\n[DTI1]\nTimeSlots=2\nMode=T1\n");
  platform::Control* board = Place("Board", 1);
  platform::Control* none = Place("NoLine", 0);
  // A long text on id 245 fails on a T1 line for the technology type, not for its length.
  const std::string long_text(1000, 'x');
  // scode 0 expects success; an empty text skips the text check; result is compared only for
  // GetNumericParameter.
  struct Case {
    platform::Control* control;
    const char* method;
    std::vector<Variant> args;
    std::uint32_t scode;
    std::string text;
    std::int32_t result = 0;
  };
  // Rows run in order and share state: the get of id 80 on `none` expects the 321 written by the
  // row before it.
  const Case cases[] = {
      // The T1/E1 board parameters belong to a control without a line.
      {none, "SetNumericParameter", {Variant(std::int32_t{80}), Variant(std::int32_t{321})}, 0, ""},
      {none, "GetNumericParameter", {Variant(std::int32_t{80})}, 0, "", 321},
      {board, "SetNumericParameter", {Variant(std::int32_t{80}), Variant(std::int32_t{1})}, Code(20120),
       "DTI Parameters must be set before the PhoneLine is assigned. Set the PhoneLine = 0 and try "
       "SetNumericParameter() again."},
      {none, "GetNumericParameter", {Variant(std::int32_t{0})}, Code(20061), "Zero is not a valid PhoneLine."},
      {none, "GetStringParameter", {Variant(std::int32_t{245})}, Code(20074), qrvlx::kNotAssignedText},
      // Voice parameters on the line.
      {board, "SetNumericParameter", {Variant(std::int32_t{12}), Variant(std::int32_t{0x10003})}, 0, ""},
      {board, "GetNumericParameter", {Variant(std::int32_t{12})}, 0, "", 3},
      // Bad ids and texts.
      {board, "SetNumericParameter", {Variant(std::int32_t{-1}), Variant(std::int32_t{1})}, Code(20120),
       "Error on SetNumericParameter(-1), unknown Parameter ID.\n"},
      {board, "GetNumericParameter", {Variant(std::int32_t{278})}, Code(20121),
       "Error on GetNumericParameter(278), unknown Parameter ID.\n"},
      {board, "GetNumericParameter", {Variant(2147483648.0)}, static_cast<std::uint32_t>(platform::DISP_E_OVERFLOW),
       ""},
      {board, "SetStringParameter", {Variant(std::int32_t{245}), Variant(long_text)}, Code(20120),
       "Error on SetStringParameter(245), No appropriate technology type set.\n"},
      {board, "GetStringParameter", {Variant(std::int32_t{2000})}, Code(20121),
       "Error on GetStringParameter(2000), No appropriate technology type set.\n"},
  };
  for (const Case& c : cases) {
    // The trace shows the first argument as a number, so the overflow row's 2147483648.0 is
    // reported as such.
    SCOPED_TRACE(testing::Message() << c.method << " on " << (c.control == board ? "line 1" : "no line") << ", id "
                                    << c.args[0].ToDouble().value_or(0));
    const Outcome o = Call(c.control, c.method, c.args);
    EXPECT_EQ(o.scode, c.scode) << o.text;
    if (c.scode == 0) {
      // Only numeric gets carry a result to check; sets and string calls are judged by their code
      // alone.
      if (std::string(c.method) == "GetNumericParameter") {
        EXPECT_EQ(*o.result.ToLong(), c.result);
      }
    } else if (!c.text.empty()) {
      EXPECT_EQ(o.text, c.text);
    }
  }
  // Written to the board, as the far end reads it.
  EXPECT_EQ(linectl_test::FarEnd("PARM dtiB1 13"), "OK 321");
  EXPECT_EQ(linectl_test::FarEnd("PARM dxxxB1C1 0x28000001"), "OK 3");
}

// The same calls on an ISDN board, where numeric and string ids both succeed and reach the far end
// and the next call.
TEST_F(ParametersAndBits, IsdnParametersReachTheRuntimeAndTheFarEnd) {
  Boards("[Voice1]\nChannels=2\nAnalog=0\n[DTI1]\nTimeSlots=2\nMode=ISDN\n");
  platform::Control* isdn = Place("Isdn", 1);
  // Forty digits, longer than the 31 characters that GetStringParameter(245) gives back.
  const std::string sub40 = "1234567890123456789012345678901234567890";
  struct Case {
    const char* method;
    std::vector<Variant> args;
    std::int32_t result = 0;
    std::string text = "";
  };
  const Case cases[] = {
      {"SetNumericParameter", {Variant(std::int32_t{110}), Variant(std::int32_t{0x12345678})}},
      {"GetNumericParameter", {Variant(std::int32_t{110})}, 0x12345678},
      {"SetNumericParameter", {Variant(std::int32_t{119}), Variant(std::int32_t{-2})}},
      {"GetNumericParameter", {Variant(std::int32_t{119})}, -2},
      {"SetNumericParameter", {Variant(std::int32_t{235}), Variant(std::int32_t{1})}},
      {"GetNumericParameter", {Variant(std::int32_t{235})}, 1},
      {"SetStringParameter", {Variant(std::int32_t{245}), Variant(sub40)}},
      {"GetStringParameter", {Variant(std::int32_t{245})}, 0, sub40.substr(0, 31)},
      {"SetStringParameter", {Variant(std::int32_t{246}), Variant(std::string("5550123"))}},
      {"GetStringParameter", {Variant(std::int32_t{246})}, 0, "5550123"},
  };
  // ASSERT stops at the first failing call, because each get relies on the set just before it.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.method << " " << c.args[0].ToDouble().value_or(0));
    const Outcome o = Call(isdn, c.method, c.args);
    ASSERT_EQ(o.scode, 0u) << o.text;
    if (std::string(c.method) == "GetNumericParameter") {
      EXPECT_EQ(*o.result.ToLong(), c.result);
    }
    if (std::string(c.method) == "GetStringParameter") {
      // A result that is not text compares as "<not a text>", so the failure shows a readable
      // value.
      EXPECT_EQ(o.result.ToString().value_or("<not a text>"), c.text);
    }
  }
  // The line device's parameters live on its time slot.
  EXPECT_EQ(linectl_test::FarEnd("PARM dtiB1T1 0x403"), "OK 305419896");
  EXPECT_EQ(linectl_test::FarEnd("PARM dtiB1T1 0x6C06"), "OK -2");
  // The call-setup fields travel with the next call.
  ASSERT_EQ(linectl_test::FarEnd("OUTCOME 1 busy delay=100"), "OK");
  const Outcome dialled = Call(isdn, "DialWithCPA", {Variant(std::string("5550199"))});
  ASSERT_EQ(dialled.scode, 0u) << dialled.text;
  EXPECT_EQ(*dialled.result.ToLong(), 6);
  const std::string status = linectl_test::FarEnd("STATUS 1");
  // The space after the sub-address makes the match end at 31 characters, so a longer stored value
  // would not match.
  for (const std::string& word : {std::string("called=5550199"), "calledsub=" + sub40.substr(0, 31) + " ",
                                  std::string("calling=5550123"), std::string("type=INTL_NUMBER")}) {
    EXPECT_NE(status.find(word), std::string::npos) << word << " in " << status;
  }
}

TEST_F(ParametersAndBits, SignalingPatternsAsAssigned) {
  struct Case {
    const char* settings;
    std::vector<std::string> logged;
  };
  // An empty section gives the defaults. In the second case, "RingBits=11" has no comma, so both
  // of its masks are 0x1100.
  const Case cases[] = {
      {"", {"@P OffHookBits=0x1100\n", "@P  OnHookBits=0x0\n", "@P    RingBits=0x1100, 0x0\n\n",
            "@P  HangupBits=0x0, 0x1100\n\n"}},
      // A value of two characters is padded; without a comma it is both masks.
      {"RingBits=11\nHangupBits=01,10\nOffHookBits=11\nOnHookBits=0001\n",
       {"@P OffHookBits=0x1100\n", "@P  OnHookBits=0x1\n", "@P    RingBits=0x1100, 0x1100\n\n",
        "@P  HangupBits=0x1000, 0x100\n\n"}},
  };
  // dialogic.ini is written once; qrvlx.ini is rewritten for each case.
  Boards("[Voice1]\nChannels=2\nAnalog=0\n[DTI1]\nTimeSlots=2\nMode=T1\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    // The stream truncates the file, so no key from the previous case stays.
    std::ofstream(platform::WindowsDirectory() / "qrvlx.ini") << "[Signaling]\n" << c.settings;
    // The capture starts before the control is made, so it holds everything logged while the line
    // is assigned.
    linectl_test::LogCapture capture;
    platform::Container form(true);
    platform::Control* line = form.Create(qrvlx::kQrvlxProgID, "T1");
    ASSERT_NE(line, nullptr);
    ASSERT_TRUE(line->SetProperty("ErrorPopup", Variant(false)).has_value());
    auto assigned = line->SetProperty("PhoneLine", Variant(std::int16_t{1}));
    ASSERT_TRUE(assigned.has_value()) << assigned.error().description;
    const std::vector<std::string> lines = capture.Lines();
    // Each expected text must equal one whole captured line, trailing newlines included; the order
    // of the lines is not checked.
    for (const std::string& text : c.logged) {
      EXPECT_NE(std::find(lines.begin(), lines.end(), text), lines.end()) << text;
    }
  }
}

}  // namespace

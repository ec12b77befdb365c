// The Action property: every code runs its action with the input properties, writes
// its outputs back and logs what it did; invalid codes, design mode and an
// application that ends during an action.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/log.h"
#include "voice_fixture.h"

namespace voice_test {
namespace {

// What the process writes to the log, without the line prefixes.
class LogLines {
 public:
  // Points the static lines_ at this object's captured_ before the sink is installed, so the first
  // text the sink delivers already has somewhere to go; because lines_ is static, a second live
  // LogLines would take the capture over from the first.
  LogLines() {
    std::lock_guard lock(mutex_);
    lines_ = &captured_;
    ::SetDebugOutputSink(&Sink);
  }
  // Removes the sink first, then clears lines_ under the same mutex that Sink holds while
  // appending, so a Sink call already in progress finishes before captured_ is destroyed.
  ~LogLines() {
    ::SetDebugOutputSink(nullptr);
    std::lock_guard lock(mutex_);
    lines_ = nullptr;
  }
  // Returns everything captured since the previous Take and leaves captured_ empty; the tests call
  // it and discard the result to drop lines logged while they were setting up.
  std::vector<std::string> Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(captured_, {});
  }

 private:
  // Static so that its address is a plain function pointer; it reaches the live instance only
  // through lines_ and drops the text when none is installed. Each call becomes one element, so an
  // element keeps its trailing "\n", and the tests' expected lines include it.
  static void Sink(const char* text) {
    std::lock_guard lock(mutex_);
    if (lines_ != nullptr) lines_->push_back(text);
  }
  static inline std::mutex mutex_;
  static inline std::vector<std::string>* lines_ = nullptr;
  std::vector<std::string> captured_;
};

// Matches whole elements only, so an expected line must carry its newline exactly as logged.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The names of the "@M Input: <name> = <value>" lines, in order, separated by spaces;
// the same for outputs.
std::string Names(const std::vector<std::string>& lines, const std::string& direction) {
  // rfind(prefix, 0) is a starts-with test. For "@M Input: MaxDigits = 2\n", rest is "MaxDigits =
  // 2\n" and the name taken is "MaxDigits"; if a line has no " = ", find gives npos and the whole
  // rest is kept.
  const std::string prefix = "@M " + direction + ": ";
  std::string names;
  for (const std::string& l : lines) {
    if (l.rfind(prefix, 0) != 0) continue;
    const std::string rest = l.substr(prefix.size());
    if (!names.empty()) names += ' ';
    names += rest.substr(0, rest.find(" = "));
  }
  return names;
}

// LogLines is a member, so capture starts before each test body and stops after it.
class ActionProperty : public VoiceLine {
 protected:
  // Writes Action; the error number (0 for success) and its text.
  int Act(std::int16_t code, std::string* text = nullptr) {
    // Success gives 0 and leaves text untouched; only a failed write fills the description and
    // returns the error number.
    auto r = line_->Set("Action", code);
    if (r) return 0;
    if (text != nullptr) *text = r.error().description;
    return r.error().number;
  }
  // An ASSERT failure here returns only from this helper, not from the calling test, so the test
  // goes on after a property fails to set.
  void SetProps(const std::vector<std::pair<std::string, Value>>& props) {
    for (const auto& [name, value] : props) {
      auto r = line_->Set(name, value);
      ASSERT_TRUE(r.has_value()) << name << ": " << r.error().description;
    }
  }
  LogLines log_;
};

TEST_F(ActionProperty, EveryCodeRunsItsActionWithThePropertiesAndWritesItsOutputsBack) {
  const std::string vox = (dir_.path() / "greeting.vox").string();
  Write(vox, Pattern(3000));
  const std::string recorded = (dir_.path() / "recorded.vox").string();

  // farEnd is sent before the action and must answer "OK"; inputs and outputs are the
  // space-separated property names in the order the log shows them; check, when set, inspects what
  // the action left behind.
  struct Case {
    std::int16_t code;
    const char* name;
    std::vector<std::pair<std::string, Value>> props;
    const char* farEnd;  // a far-end command before the action, or nullptr
    int error;
    const char* inputs;
    const char* outputs;
    std::function<void()> check;
  };
  const std::string kNumber = "PhoneLine PhoneNumber";
  // The rows run on one line in code order, and properties stay set from row to row, so later rows
  // depend on earlier ones: PlayErrorMsg and PlayFileCtl set no FileName of their own and reuse
  // the file set for code 1.
  const Case cases[] = {
      {1, "PlayFile", {{"FileName", vox}, {"SkipSecs", std::int32_t{0}}}, nullptr, 0,
       "FileName PhoneLine SkipSecs StopToneSelect StopTones VoxFileType Prop0", "SkipSecs",
       [&] { EXPECT_EQ(Capture(Captures()), Read(vox)); }},
      {2, "PlayErrorMsg", {}, nullptr, 0, "FileName PhoneLine VoxFileType", "", nullptr},
      {3, "PlayFileCtl", {{"PlayCtlDigits", std::string("1234567890")}}, nullptr, 0,
       "FileName PhoneLine PlayCtlDigits VoxFileType StopToneSelect StopTones", "", nullptr},
      {4, "PlayPhrase", {{"Phrase", std::string()}}, nullptr, 0,
       "PhoneLine Phrase StopToneSelect StopTones VoxFileType", "", nullptr},
      {5, "PlayTone",
       {{"Freq1", std::int16_t{440}}, {"Amp1", std::int16_t{-10}}, {"MaxSecs", std::int16_t{1}}}, nullptr, 0,
       "Amp1 Amp2 Freq1 Freq2 MaxSecs OffTime OnTime PhoneLine Repeat StopToneSelect StopTones", "", nullptr},
      {6, "Record", {{"FileName", recorded}, {"MaxSecs", std::int16_t{1}}, {"RecordBeep", std::int16_t{0}}}, nullptr,
       0, "FileName MaxSecs MaxSilence PhoneLine RecordBeep StopTones StopToneSelect VoxFileType", "",
       [&] { EXPECT_FALSE(Read(recorded).empty()); }},
      {7, "GetDigits", {{"MaxDigits", std::int16_t{2}}, {"MaxSecs", std::int16_t{5}}}, "DIGITS 1 42 after=200", 0,
       "MaxDigits MaxSecs MaxSilence PhoneLine TermTones", "Digits",
       [&] { EXPECT_EQ(std::get<std::string>(*line_->Get("Digits")), "42"); }},
      {8, "ClearDigits", {}, nullptr, 0, "PhoneLine", "", nullptr},
      {9, "Dial", {{"PhoneNumber", std::string("123")}}, nullptr, 0, kNumber.c_str(), "", nullptr},
      {10, "DialWithCPA", {}, "OUTCOME 1 busy", 0, kNumber.c_str(), "DialReason DialResult",
       [&] {
         // The far end answered "busy", the same outcome that gives result 6 and reason 5 in the
         // DialWithCPA test.
         EXPECT_EQ(std::get<std::int16_t>(*line_->Get("DialResult")), 6);
         EXPECT_EQ(std::get<std::int16_t>(*line_->Get("DialReason")), 5);
       }},
      {11, "Wink", {}, nullptr, 0, "PhoneLine", "", nullptr},
      {12, "Abort", {}, nullptr, 0, "PhoneLine", "", nullptr},
      {13, "MFEnable", {}, nullptr, 0, "PhoneLine", "", nullptr},
      {14, "MFDisable", {}, nullptr, 0, "PhoneLine", "", nullptr},
      {15, "ResetCPB", {}, nullptr, 0, "PhoneLine", "", nullptr},
      {16, "SetCPBParm", {}, nullptr, 0, "PhoneLine", "", nullptr},
      {17, "Request", {{"Request", std::string("hello")}, {"RequestType", std::string("t")}}, nullptr, 20080,
       "PhoneLine Request RequestType", "Reply", nullptr},
      {18, "PlayVoxOnWav", {}, nullptr, 20079, "FileName SkipSecs VoxFileType Prop0", "SkipSecs", nullptr},
      {19, "RecordVoxOnWav", {}, nullptr, 20079, "FileName MaxSecs VoxFileType", "", nullptr},
      {20, "Connect2", {{"ConnectionLine", std::int16_t{2}}}, nullptr, 0, "PhoneLine ConnectionLine", "", nullptr},
      {21, "Disconnect2", {}, nullptr, 0, "PhoneLine ConnectionLine", "", nullptr},
      {22, "Hold", {}, nullptr, 20074, "PhoneLine", "", nullptr},
      {23, "Unhold", {}, nullptr, 20074, "PhoneLine", "", nullptr},
      {24, "Park", {}, nullptr, 20074, kNumber.c_str(), "PhoneNumber", nullptr},
      {25, "Unpark", {}, nullptr, 20074, kNumber.c_str(), "", nullptr},
      {26, "BlindTransfer", {}, nullptr, 20074, kNumber.c_str(), "", nullptr},
      {27, "Forward", {}, nullptr, 20074, "PhoneLine PhoneNumber RingsBeforeAnswer", "", nullptr},
      {28, "Secure", {}, nullptr, 20074, "PhoneLine", "", nullptr},
      {29, "Pickup", {}, nullptr, 20074, kNumber.c_str(), "", nullptr},
      {30, "Redirect", {}, nullptr, 20074, kNumber.c_str(), "", nullptr},
      {31, "AddConference", {}, nullptr, 20074, kNumber.c_str(), "DialResult", nullptr},
      {32, "AcceptCall", {}, nullptr, 20063, "PhoneLine", "", nullptr},  // not an ISDN line
      {33, "RejectCall", {}, nullptr, 20063, "PhoneLine", "", nullptr},
      {34, "SwapHold", {}, nullptr, 20074, "PhoneLine", "", nullptr},
      {35, "Transfer", {}, nullptr, 20074, kNumber.c_str(), "DialResult", nullptr},
      {36, "AsyncRequest", {}, nullptr, 20080, "PhoneLine Request RequestType", "RequestID", nullptr},
  };
  // Keeps the table covering all 36 codes, one row each; 37 is checked as refused in its own test.
  ASSERT_EQ(std::size(cases), 36u);
  Answer();
  // Log level 2 is needed because only it writes the "@M Input:" and "@M Output:" lines that Names
  // reads, as the log-level test shows.
  ASSERT_TRUE(line_->Set("Log", std::int16_t{2}).has_value());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetProps(c.props);
    if (c.farEnd != nullptr) {
      ASSERT_EQ(FarEnd(c.farEnd), "OK");
    }
    (void)log_.Take();
    std::string text;
    EXPECT_EQ(Act(c.code, &text), c.error) << text;
    // The Action property reads back the code written even when the action failed, as in the 20074
    // rows.
    EXPECT_EQ(std::get<std::int16_t>(*line_->Get("Action")), c.code);
    const auto lines = log_.Take();
    EXPECT_TRUE(Has(lines, "@M Action=" + std::to_string(c.code) + "\n"));
    EXPECT_TRUE(Has(lines, std::string("@M ACTION_") + c.name + "\n"));
    EXPECT_EQ(Names(lines, "Input"), c.inputs);
    // Outputs go back (and are logged) whatever the action's status.
    EXPECT_EQ(Names(lines, "Output"), c.outputs);
    // Codes 17 and 36 also log the method they go through, which the table cannot express.
    if (c.code == 17) {
      EXPECT_TRUE(Has(lines, "@M Method:HubRequest()\n"));
    }
    if (c.code == 36) {
      EXPECT_TRUE(Has(lines, "@M Method:HubAsyncRequest()\n"));
    }
    if (c.check) c.check();
  }
}

// Runs the same GetDigits action at log levels 0, 1 and 2 and compares the "@M" lines each level
// produces.
TEST_F(ActionProperty, LogLevelsDecideWhatIsLogged) {
  Answer();
  SetProps({{"MaxDigits", std::int16_t{2}}, {"MaxSecs", std::int16_t{5}}, {"TermTones", std::string("#")}});
  struct Case {
    std::int16_t log;
    std::vector<std::string> expected;  // the action's lines from the first on
  };
  const Case cases[] = {
      {0, {}},
      {1, {"@M ACTION_GetDigits\n"}},
      {2,
       {"@M Action=7\n", "@M ACTION_GetDigits\n", "@M Input: MaxDigits = 2\n", "@M Input: MaxSecs = 5\n",
        "@M Input: MaxSilence = 0\n", "@M Input: PhoneLine = 1\n", "@M Input: TermTones = #\n", "\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    ASSERT_TRUE(line_->Set("Log", c.log).has_value());
    // The digits are queued again on each round because the previous GetDigits already consumed
    // "42".
    ASSERT_EQ(FarEnd("DIGITS 1 42 after=200"), "OK");
    (void)log_.Take();
    ASSERT_EQ(Act(7), 0);
    auto lines = log_.Take();
    // Keeps only lines that start with "@M" and bare newlines, so lines logged by other parts of
    // the program cannot break the comparison.
    std::erase_if(lines, [](const std::string& l) { return l.rfind("@M", 0) != 0 && l != "\n"; });
    auto expected = c.expected;
    // Only the first eight lines and the last two are compared at level 2, because the back end's
    // lines between them are not fixed.
    if (c.log == 2) {
      // The back end's own lines come between the inputs and the outputs.
      ASSERT_GE(lines.size(), expected.size() + 2);
      // The size is cast to long so the iterator arithmetic uses a signed difference.
      EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(expected.size())), expected);
      EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
                (std::vector<std::string>{"@M Output: Digits = 42\n", "\n"}));
    } else {
      EXPECT_EQ(lines, expected);
    }
    EXPECT_EQ(std::get<std::string>(*line_->Get("Digits")), "42");
  }
}

// The file does not exist, so each action fails, but only after logging its inputs; the test needs
// only the VoxFileType input line.
TEST_F(ActionProperty, VoxFileTypeIsLoggedByItsRate) {
  ASSERT_TRUE(line_->Set("Log", std::int16_t{2}).has_value());
  SetProps({{"FileName", (dir_.path() / "missing.vox").string()}});
  // Each type is paired with the text the log shows for it; 7 is not a named type and is logged as
  // "?VoxType?".
  const std::pair<std::int16_t, const char*> cases[] = {{0, "24 Kbps"}, {1, "32 Kbps"}, {2, "48 Kbps"},
                                                        {3, "64 Kbps"}, {18, "UseProp"}, {19, "Undef"},
                                                        {7, "?VoxType?"}};
  for (const auto& [type, text] : cases) {
    SCOPED_TRACE(type);
    SetProps({{"VoxFileType", type}});
    (void)log_.Take();
    EXPECT_EQ(Act(2), 20023);  // the file does not exist
    EXPECT_TRUE(Has(log_.Take(), std::string("@M Input: VoxFileType = ") + text + "\n"));
  }
}

// Code 0 has its own longer message; 37, one past the table, and -1 share the "Illegal Action="
// form. Each refusal also sets ErrorNumber.
TEST_F(ActionProperty, CodesOutsideTheTableAreRefused) {
  const std::pair<std::int16_t, const char*> cases[] = {
      {0,
       "Action = 0 is not valid. Please check that you have defined your constants properly and that they are "
       "included in your project."},
      {37, "Illegal Action=37"},
      {-1, "Illegal Action=-1"},
  };
  for (const auto& [code, expected] : cases) {
    SCOPED_TRACE(code);
    std::string text;
    EXPECT_EQ(Act(code, &text), 20075);
    EXPECT_EQ(text, expected);
    EXPECT_EQ(std::get<std::int16_t>(*line_->Get("ErrorNumber")), 20075);
  }
}

// Builds its own form with false, unlike the fixture's form built with true; writing Action there
// succeeds even for the invalid codes 0 and 37 and logs nothing containing ACTION.
TEST_F(ActionProperty, DesignModeIgnoresTheWrite) {
  qrvlx::app::Form design(false);
  qrvlx::app::Line* line = design.AddLine("Designed");
  ASSERT_NE(line, nullptr);
  (void)log_.Take();
  for (std::int16_t code : {std::int16_t{0}, std::int16_t{7}, std::int16_t{37}}) {
    SCOPED_TRACE(code);
    EXPECT_TRUE(line->Set("Action", code).has_value());
  }
  for (const std::string& l : log_.Take()) EXPECT_EQ(l.find("ACTION"), std::string::npos) << l;
}

// Quit(5) is queued before the action starts. The action returns 20101, logs no outputs, and the
// request stays queued, which is why Run later returns 5.
TEST_F(ActionProperty, QuitDuringGetDigitsEndsTheActionWith20101) {
  Answer();
  ASSERT_TRUE(line_->Set("Log", std::int16_t{1}).has_value());
  SetProps({{"MaxDigits", std::int16_t{4}}, {"MaxSecs", std::int16_t{30}}, {"TermTones", std::string("#")}});
  (void)log_.Take();
  // The quit request is waiting when the collection starts; the action's wait takes it.
  qrvlx::app::Form::Quit(5);
  std::string text;
  EXPECT_EQ(Act(7, &text), 20101);
  EXPECT_EQ(text, "The Application was terminated while an action was in progress.");
  const auto lines = log_.Take();
  EXPECT_TRUE(Has(lines, "ADQR:SHUTDOWN Mallocs=1\n"));
  EXPECT_EQ(Names(lines, "Output"), "");
  // The quit request stays queued for the application's own loop.
  EXPECT_EQ(form_->Run(), 5);
}

}  // namespace
}  // namespace voice_test

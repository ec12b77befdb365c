// Line controls against the simulated boards: incoming calls and hang-ups, deferred
// hang-ups, lines held across processes, lines without a back end, asynchronous mode.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "linectl_fixture.h"
#include "tests/support/test_main.h"

namespace {

using linectl_test::EventLog;
using linectl_test::FarEnd;
using linectl_test::WaitFor;
using qrvlx::app::Form;

// Each test starts from reset simulated boards and a new form with one line that has no phone line
// until the test assigns one.
class LineControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FarEnd("RESET");
    form_ = std::make_unique<Form>(true);
    // The event log is attached before the line is added so that no event of the line is missed.
    events_.Attach(*form_);
    line_ = form_->AddLine("Line1");
    ASSERT_NE(line_, nullptr);
    // With error pop-ups off, failures come back only as error results.
    ASSERT_TRUE(line_->Set("ErrorPopup", false).has_value());
  }
  // The form is destroyed here while events_ still lives; otherwise events_, declared after form_,
  // would be destroyed first while the form's handler still points at it.
  void TearDown() override { form_.reset(); }

  // Declared first, so it is built before the form and destroyed after it, keeping the time scale
  // and prompter for the form's whole life.
  linectl_test::Environment env_;
  std::unique_ptr<Form> form_;
  EventLog events_;
  qrvlx::app::Line* line_ = nullptr;
};

TEST_F(LineControlTest, RingFiresIncomingCallOnceWithCallerData) {
  ASSERT_TRUE(line_->SetPhoneLine(1).has_value());
  EXPECT_EQ(*line_->PhoneLine(), 1);
  EXPECT_EQ(*line_->Get("Type"), qrvlx::app::Value(std::int16_t{0}));
  // A successful far-end command replies with text that starts with "OK".
  EXPECT_EQ(FarEnd("RING 1 rings=1 ani=5551234 dnis=8005550100 name=Bob").substr(0, 2), "OK");
  // Events are delivered only while the form's loop runs, so the test pumps it until the event
  // arrives.
  ASSERT_TRUE(WaitFor(*form_, [&] { return events_.Count("Line1:IncomingCall") >= 1; }));
  EXPECT_EQ(*line_->ANI(), "5551234");
  EXPECT_EQ(*line_->DNIS(), "8005550100");
  EXPECT_EQ(*line_->CallerName(), "Bob");

  // The far end hangs up while a method waits: CallerHangUp fires and the method ends
  // with 20102. The ring was reported once although the voice device saw it too.
  ASSERT_TRUE(line_->OffHook().has_value());
  // The hang-up is delayed so that GetDigits is already waiting when it comes.
  FarEnd("HANGUP 1 after=300");
  auto digits = line_->GetDigits(5, 30);
  ASSERT_FALSE(digits.has_value());
  EXPECT_EQ(digits.error().number, 20102);
  EXPECT_EQ(digits.error().description, "Caller hung up.");
  // The help context is the error number less 16000, 20102 - 16000 = 4102.
  EXPECT_EQ(digits.error().helpContext, 20102u - 16000u);
  ASSERT_TRUE(WaitFor(*form_, [&] { return events_.Count("Line1:CallerHangUp") >= 1; }));
  EXPECT_EQ(events_.Count("Line1:IncomingCall"), 1u);
  // HangupDetected stays true after the event until the application sets it back.
  EXPECT_EQ(std::get<bool>(*line_->Get("HangupDetected")), true);
  ASSERT_TRUE(line_->Set("HangupDetected", false).has_value());
  EXPECT_EQ(std::get<bool>(*line_->Get("HangupDetected")), false);
}

TEST_F(LineControlTest, DeferredHangupAndTriggeredHangup) {
  ASSERT_TRUE(line_->SetPhoneLine(2).has_value());
  ASSERT_TRUE(line_->Set("HangupDefer", true).has_value());
  FarEnd("RING 2 rings=1");
  ASSERT_TRUE(WaitFor(*form_, [&] { return events_.Count("Line1:IncomingCall") >= 1; }));
  ASSERT_TRUE(line_->OffHook().has_value());
  FarEnd("HANGUP 2");
  ASSERT_TRUE(WaitFor(*form_, [&] { return std::get<bool>(*line_->Get("HangupDetected")); }));
  // Pumps for 200 ms with a condition that never holds, giving a wrongly fired CallerHangUp time
  // to arrive.
  WaitFor(*form_, [] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(events_.Count("Line1:CallerHangUp"), 0u);
  // While deferred, a detected hang-up does not fail methods.
  EXPECT_TRUE(line_->LogWrite("deferred").has_value());  // no error while deferred

  // Ending the deferral fires the held event and raises the error.
  auto r = line_->Set("HangupDefer", false);
  // The held event fires within the Set call itself, before any further pumping of the loop.
  EXPECT_EQ(events_.Count("Line1:CallerHangUp"), 1u);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().number, 20102);
  // The 20102 is raised once, on the Set that ends the deferral; the next method succeeds.
  EXPECT_TRUE(line_->OnHook().has_value());

  // TriggerHangUp fails the next method, not itself.
  EXPECT_TRUE(line_->TriggerHangUp().has_value());
  // The hang-up that TriggerHangUp sets up is reported by this next call, with the same number as
  // a real one.
  auto next = line_->OnHook();
  ASSERT_FALSE(next.has_value());
  EXPECT_EQ(next.error().number, 20102);
  ASSERT_TRUE(WaitFor(*form_, [&] { return events_.Count("Line1:CallerHangUp") >= 2; }));
}

// With OnHangupErr false, the hang-up still fires CallerHangUp, but methods go on succeeding.
TEST_F(LineControlTest, OnHangupErrFalseChangesNothing) {
  ASSERT_TRUE(line_->SetPhoneLine(3).has_value());
  ASSERT_TRUE(line_->Set("OnHangupErr", false).has_value());
  FarEnd("RING 3 rings=1");
  ASSERT_TRUE(WaitFor(*form_, [&] { return events_.Count("Line1:IncomingCall") >= 1; }));
  ASSERT_TRUE(line_->OffHook().has_value());
  FarEnd("HANGUP 3");
  ASSERT_TRUE(WaitFor(*form_, [&] { return events_.Count("Line1:CallerHangUp") >= 1; }));
  EXPECT_TRUE(line_->OnHook().has_value());
  EXPECT_TRUE(line_->OffHook().has_value());
}

TEST_F(LineControlTest, ANewOwnerDoesNotInheritAHangup) {
  // The caller hangs up on the first owner, which lets the line go without clearing it.
  ASSERT_TRUE(line_->SetPhoneLine(4).has_value());
  FarEnd("RING 4 rings=1");
  ASSERT_TRUE(WaitFor(*form_, [&] { return events_.Count("Line1:IncomingCall") >= 1; }));
  ASSERT_TRUE(line_->OffHook().has_value());
  FarEnd("HANGUP 4");
  ASSERT_TRUE(WaitFor(*form_, [&] { return std::get<bool>(*line_->Get("HangupDetected")); }));
  ASSERT_TRUE(line_->Set("OnHangupErr", false).has_value());
  ASSERT_TRUE(line_->SetPhoneLine(0).has_value());

  qrvlx::app::Line* next = form_->AddLine("Line2");
  ASSERT_NE(next, nullptr);
  ASSERT_TRUE(next->Set("ErrorPopup", false).has_value());
  ASSERT_TRUE(next->SetPhoneLine(4).has_value());
  // The new owner starts with HangupDetected false, and its hook methods succeed.
  EXPECT_EQ(std::get<bool>(*next->Get("HangupDetected")), false);
  EXPECT_TRUE(next->OffHook().has_value());
  EXPECT_TRUE(next->OnHook().has_value());
}

TEST_F(LineControlTest, LineZeroAndUnsupportedOperations) {
  // No line: line methods report not assigned, numeric parameters still work.
  auto hook = line_->OffHook();
  ASSERT_FALSE(hook.has_value());
  EXPECT_EQ(hook.error().number, 20074);
  EXPECT_NE(hook.error().description.find("requires that a phone line be first assigned"), std::string::npos);
  // ErrorNumber keeps the number of the last error raised.
  EXPECT_EQ(std::get<std::int16_t>(*line_->Get("ErrorNumber")), 20074);
  // Type is -1 without a line, against 0 for the analog line in the first test.
  EXPECT_EQ(*line_->Get("Type"), qrvlx::app::Value(std::int16_t{-1}));

  // A Dialogic line does not hold calls.
  ASSERT_TRUE(line_->SetPhoneLine(4).has_value());
  auto hold = line_->Call("Hold");
  ASSERT_FALSE(hold.has_value());
  EXPECT_EQ(hold.error().number, 20074);
  EXPECT_NE(hold.error().description.find("not supported in this version of Quorvel"), std::string::npos);

  // A line the device map does not know stays on "Undefined".
  auto unknown = line_->SetPhoneLine(200);
  // An unknown line is refused with the same 20074 as a method on a control without a line.
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().number, 20074);
}

TEST_F(LineControlTest, AsyncModeReturnsAtOnceAndCompletesOnce) {
  ASSERT_TRUE(line_->SetPhoneLine(1).has_value());
  // Outside AsyncMode the wait itself is refused with 20128.
  auto refused = line_->AsyncWaitForCompletion();
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().number, 20128);
  EXPECT_NE(refused.error().description.find("only supported in Asynchronous mode"), std::string::npos);

  // Nothing started since the line was assigned: nothing to wait for.
  ASSERT_TRUE(line_->Set("AsyncMode", true).has_value());
  auto nothing = line_->AsyncWaitForCompletion();
  ASSERT_FALSE(nothing.has_value());
  EXPECT_EQ(nothing.error().description,
            "AsyncWaitForCompletion() was called on line 1, but no AsyncMode methed has been called.");
  ASSERT_TRUE(line_->Set("AsyncMode", false).has_value());

  ASSERT_TRUE(line_->OffHook().has_value());
  // OffHook succeeded just before in synchronous mode, so this refusal comes from AsyncMode alone.
  ASSERT_TRUE(line_->Set("AsyncMode", true).has_value());
  auto offhook = line_->OffHook();
  ASSERT_FALSE(offhook.has_value());
  EXPECT_EQ(offhook.error().description, "The OffHook method is not supported in Asynchronous mode. Line = 1");

  // A play returns at once and runs on; GetDigits is synchronous only.
  testing_support::TempDir dir;
  const auto prompt = dir.path() / "prompt.vox";
  // 3000 bytes of one repeated value give the play something to run through while the next calls
  // are made.
  std::ofstream(prompt, std::ios::binary) << std::string(3000, '\x11');
  auto started = line_->PlayVox(prompt.string());
  ASSERT_TRUE(started.has_value()) << started.error().description;
  // The play is still running; GetDigits is refused with 20128 rather than being queued.
  auto digits = line_->GetDigits(2, 10);
  ASSERT_FALSE(digits.has_value());
  EXPECT_EQ(digits.error().number, 20128);
  EXPECT_TRUE(line_->AsyncWaitForCompletion().has_value());
  // The first wait used up the play's completion, so a second one has nothing to wait for.
  auto again = line_->AsyncWaitForCompletion();
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().number, 20128);
  EXPECT_EQ(again.error().description,
            "AsyncWaitForCompletion() was called on line 1, but no AsyncMode methed has been called.");
}

TEST_F(LineControlTest, ACompletionSetsItsTerminationBeforeItsTelephonyEvent) {
  ASSERT_TRUE(line_->SetPhoneLine(1).has_value());
  // Log 2 writes both lines this test looks for into the debug output.
  ASSERT_TRUE(line_->Set("Log", std::int16_t{2}).has_value());
  ASSERT_TRUE(line_->Call("EnableTelephonyEvents").has_value());
  linectl_test::LogCapture capture;
  ASSERT_TRUE(line_->OffHook().has_value());
  ASSERT_TRUE(WaitFor(*form_, [&] { return events_.Count("Line1:Telephony") >= 1; }));
  const auto lines = capture.Lines();
  const auto termination = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.starts_with("Quorvl:PostMessage(") && l.ends_with(" TermEvent.\n");
  });
  const auto telephony = std::find_if(lines.begin(), lines.end(),
                                      [](const std::string& l) { return l.starts_with("PostEvent(1, 12, "); });
  ASSERT_NE(termination, lines.end());
  ASSERT_NE(telephony, lines.end());
  // Iterators into one vector compare by position, so this checks that the termination line was
  // logged first.
  EXPECT_LT(termination, telephony);
}

// Runs in a child process: it assigns the line given first, writes the flag file given second once
// the line is held, and then blocks until it is killed; it returns 2 if a step fails.
QRVLX_CHILD(hold_line) {
  FarEnd("RESET");
  linectl_test::Environment env;
  Form form(true);
  qrvlx::app::Line* line = form.AddLine("Holder");
  if (line == nullptr || !line->Set("ErrorPopup", false) || !line->SetPhoneLine(std::stoi(args.at(0)))) return 2;
  std::ofstream(args.at(1)) << "held";
  pause();
  return 0;
}

TEST_F(LineControlTest, LineHeldByAnotherProcess) {
  testing_support::TempDir dir;
  const auto flag = dir.path() / "held";
  const pid_t child = testing_support::SpawnChild("hold_line", {"1", flag.string()});
  // The flag file appears only after the child holds the line, so the parent's attempt below meets
  // a held line.
  ASSERT_TRUE(WaitFor(*form_, [&] { return std::filesystem::exists(flag); }));

  auto taken = line_->SetPhoneLine(1);
  ASSERT_FALSE(taken.has_value());
  // The refusal leaves the control without a line, PhoneLine 0.
  EXPECT_EQ(taken.error().number, 20072);
  EXPECT_EQ(*line_->PhoneLine(), 0);
  ASSERT_TRUE(line_->SetPhoneLine(2).has_value());
  EXPECT_EQ(*line_->IsLineAssigned(1), true);
  // The control's own line does not count; only lines held by another holder do.
  EXPECT_EQ(*line_->IsLineAssigned(2), false);  // its own line
  EXPECT_EQ(*line_->IsLineAssigned(3), false);

  kill(child, SIGKILL);
  // A child ended by SIGKILL reports 128 + 9 = 137.
  EXPECT_EQ(testing_support::WaitChild(child), 128 + SIGKILL);
  EXPECT_EQ(*line_->IsLineAssigned(1), false);
  EXPECT_TRUE(line_->SetPhoneLine(1).has_value());
}

}  // namespace

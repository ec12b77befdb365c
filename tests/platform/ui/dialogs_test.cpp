/*
 * Tests the call progress, error popup, device confirm and about dialogs built by platform::ui. It
 * checks how ReadCallProgress turns the radio choices into a result and a reason. It also checks
 * TerminalPrompter, which reads typed commands from a stream and falls back to the default answer
 * when input ends. ScriptedPrompter, installed with ScopedPrompter, records the dialogs shown and
 * answers from what was pushed to it.
 */
#include "platform/ui/dialogs.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/ui/terminal_prompter.h"

namespace {

using namespace platform::ui;

TEST(Dialogs, CallProgressRulesFollowTheResult) {
  Dialog d = CallProgressDialog("5551234");
  EXPECT_EQ(d.lines.back(), "Number dialed: 5551234");
  ASSERT_EQ(d.radios.size(), 2u);
  // Nine result options and six reason options.
  EXPECT_EQ(d.radios[0].options.size(), 9u);
  EXPECT_EQ(d.radios[1].options.size(), 6u);

  struct Case {
    std::vector<int> chosen;  // result, reason as the person left them
    int result, reason;
  };
  // Result 2 keeps reason 4 or 1 but turns 0 into 4. Results 0 and 1 force reason 0, and results 5
  // and 8 end with reason 5.
  for (const Case& c : {Case{{2, 4}, 2, 4}, Case{{2, 1}, 2, 1}, Case{{2, 0}, 2, 4}, Case{{5, 4}, 5, 5},
                        Case{{0, 3}, 0, 0}, Case{{1, 5}, 1, 0}, Case{{8, 0}, 8, 5}}) {
    SCOPED_TRACE(testing::Message() << c.chosen[0] << "," << c.chosen[1]);
    Answer a;
    a.radios = c.chosen;
    CallProgressChoice choice = ReadCallProgress(d, a);
    EXPECT_EQ(choice.result, c.result);
    EXPECT_EQ(choice.reason, c.reason);
  }
  // The dialog's default answer already is result 2 with reason 4.
  CallProgressChoice opening = ReadCallProgress(d, DefaultAnswer(d));
  EXPECT_EQ(opening.result, 2);
  EXPECT_EQ(opening.reason, 4);
}

TEST(TerminalPrompter, ChoicesTypedByAPerson) {
  Dialog d = CallProgressDialog("42");
  // "r 1 6" ends as result index 5, so radio and option numbers are typed counting from 1. The
  // refused "r 2 2" prints "not possible", and the blank line ends with IDOK.
  std::istringstream in("r 1 6\nr 2 2\n?\n\n");
  std::ostringstream out;
  TerminalPrompter terminal(in, out);
  Answer a = terminal.Show(d);
  EXPECT_EQ(a.button, IDOK);
  CallProgressChoice choice = ReadCallProgress(d, a);
  EXPECT_EQ(choice.result, 5);  // "No answer"
  EXPECT_EQ(choice.reason, 5);  // its only reason; "Loop drop" was refused
  EXPECT_NE(out.str().find("not possible"), std::string::npos);
  EXPECT_NE(out.str().find("== Dialette Call Progress Analysis =="), std::string::npos);

  // Input ends: the default answer, nothing blocks.
  std::istringstream closed("");
  TerminalPrompter gone(closed, out);
  // Input ends at once, so DeviceConfirmDialog gives its default button, IDYES.
  EXPECT_EQ(gone.Show(DeviceConfirmDialog()).button, IDYES);
}

TEST(TerminalPrompter, HelpButtonsKeepTheErrorPopupOpen) {
  auto recorder = std::make_shared<ScriptedPrompter>();
  ScopedPrompter installed(recorder);  // the help viewer goes through the installed prompter
  Dialog popup = ErrorPopupDialog(20102, "Caller hung up.");
  EXPECT_EQ(popup.title, "Quorvel Error Popup");
  EXPECT_EQ(popup.lines[0], "Run-time error 20102");
  EXPECT_EQ(popup.lines[1], "Caller hung up.");
  EXPECT_EQ(popup.buttons[0].label, "&Help on Error 20102");

  // The first two commands each open a help dialog through the installed prompter; the popup stays
  // up, and OK closes it.
  std::istringstream in("1\nhelp on run-time errors\nc 1\nOK\n");
  std::ostringstream out;
  TerminalPrompter terminal(in, out);
  EXPECT_EQ(terminal.Show(popup).button, IDOK);
  auto shown = recorder->Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].kind, "Help");
  EXPECT_EQ(shown[0].title, "Qrvlxhelp.HLP");
  EXPECT_EQ(shown[0].lines, std::vector<std::string>{"Context 4102"});
  EXPECT_EQ(shown[1].lines, std::vector<std::string>{"Context 4000"});
}

TEST(Dialogs, AboutAndDeviceConfirmThroughTheScriptedPrompter) {
  auto script = std::make_shared<ScriptedPrompter>();
  ScopedPrompter installed(script);
  script->Push(IDNO);
  // The pushed IDNO answers the first dialog. The about dialog, with nothing queued, gets its
  // default, IDOK.
  EXPECT_EQ(ShowDialog(DeviceConfirmDialog()).button, IDNO);
  EXPECT_EQ(ShowDialog(AboutDialog("About the Quorvel ActiveX", {"Version 5.2.00 -  Dec 14 2026  06:00:00"})).button,
            IDOK);
  auto shown = script->Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].kind, "DeviceConfirm");
  EXPECT_EQ(shown[0].title, "Quorvel");
  EXPECT_EQ(shown[1].kind, "About");
}

}  // namespace

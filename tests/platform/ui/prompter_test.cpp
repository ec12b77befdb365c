// Message boxes through the default and the scripted prompter.
#include "platform/ui/prompter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "tests/support/test_main.h"

namespace ui = platform::ui;

// MessageBoxDialog maps the style's button group to button ids, takes the default from
// MB_DEFBUTTONn, and splits the text into lines at newlines.
TEST(Prompter, MessageBoxStyleGivesButtonsAndDefault) {
  struct Case {
    unsigned style;
    std::vector<int> buttons;
    int default_button;
  } cases[] = {
      {ui::MB_OK, {ui::IDOK}, ui::IDOK},
      {ui::MB_OKCANCEL | ui::MB_DEFBUTTON2, {ui::IDOK, ui::IDCANCEL}, ui::IDCANCEL},
      {ui::MB_YESNO | ui::MB_ICONQUESTION, {ui::IDYES, ui::IDNO}, ui::IDYES},
      {ui::MB_YESNOCANCEL | ui::MB_DEFBUTTON3, {ui::IDYES, ui::IDNO, ui::IDCANCEL}, ui::IDCANCEL},
      {ui::MB_ABORTRETRYIGNORE | ui::MB_DEFBUTTON2, {ui::IDABORT, ui::IDRETRY, ui::IDIGNORE}, ui::IDRETRY},
      {ui::MB_RETRYCANCEL | ui::MB_DEFBUTTON3, {ui::IDRETRY, ui::IDCANCEL}, ui::IDRETRY},  // no third: first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    ui::Dialog dialog = ui::MessageBoxDialog("one\ntwo", "Caption", c.style);
    std::vector<int> ids;
    for (const ui::Button& b : dialog.buttons) ids.push_back(b.id);
    EXPECT_EQ(ids, c.buttons);
    EXPECT_EQ(dialog.default_button, c.default_button);
    EXPECT_EQ(dialog.lines, (std::vector<std::string>{"one", "two"}));
    // Text() joins the lines back with newlines.
    EXPECT_EQ(dialog.Text(), "one\ntwo");
  }
}

TEST(Prompter, ScriptedPrompterRecordsAndAnswers) {
  auto scripted = std::make_shared<ui::ScriptedPrompter>();
  ui::ScopedPrompter scope(scripted);
  // One queued answer: the message boxes after this one fall back to their default buttons.
  scripted->Push(ui::IDNO);
  EXPECT_EQ(ui::MessageBox("Delete?", "Title", ui::MB_YESNO | ui::MB_TASKMODAL), ui::IDNO);
  // Script exhausted: the default button.
  EXPECT_EQ(ui::MessageBox("Again?", "Title", ui::MB_YESNO | ui::MB_DEFBUTTON2), ui::IDNO);
  // MB_OK has only IDOK, so it needs no answer.
  EXPECT_EQ(ui::MessageBox("Fine", "Other", ui::MB_OK), ui::IDOK);

  // A dialog built by hand with two buttons, two check boxes and one radio group.
  ui::Dialog form;
  form.kind = "DeviceConfirm";
  form.title = "Devices";
  form.lines = {"Use these devices?"};
  form.buttons.resize(2);
  form.buttons[0].id = ui::IDOK;
  form.buttons[0].label = "OK";
  form.buttons[1].id = ui::IDCANCEL;
  form.buttons[1].label = "Cancel";
  form.checks.resize(2);
  form.checks[0].id = 10;
  form.checks[0].label = "Don't ask again";
  form.checks[1].id = 11;
  form.checks[1].label = "Verbose";
  // The second check box starts checked, and the scripted answer below leaves it out.
  form.checks[1].checked = true;
  form.radios.resize(1);
  form.radios[0].id = 20;
  form.radios[0].label = "Law";
  form.radios[0].options = {"mu-law", "A-law"};
  ui::Answer scripted_answer;
  scripted_answer.button = ui::IDCANCEL;
  scripted_answer.checks = {true};  // second check box keeps its state
  scripted->Push(scripted_answer);
  ui::Answer answer = ui::ShowDialog(form);
  EXPECT_EQ(answer.button, ui::IDCANCEL);
  // The answer has an entry for every check box; the one missing from the script keeps the
  // dialog's state.
  EXPECT_EQ(answer.checks, (std::vector<bool>{true, true}));
  // The radio group, left out of the scripted answer, comes back as option 0.
  EXPECT_EQ(answer.radios, (std::vector<int>{0}));

  std::vector<ui::Dialog> shown = scripted->Shown();
  // Every dialog shown is recorded, including those answered by default: three message boxes and
  // the form.
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].Text(), "Delete?");
  EXPECT_EQ(shown[0].title, "Title");
  // The style flags are kept on the recorded dialog.
  EXPECT_EQ(shown[0].style & ui::MB_TASKMODAL, ui::MB_TASKMODAL);
  EXPECT_EQ(shown[2].title, "Other");
  EXPECT_EQ(shown[3].kind, "DeviceConfirm");
}

TEST(Prompter, DefaultPrompterWritesToStderrWithoutBlocking) {
  // With no prompter installed here, MessageBox goes to the default one, which prints the caption
  // and the text to stderr and returns the default button.
  testing::internal::CaptureStderr();
  int button = ui::MessageBox("Something failed", "QRVLX.OCX: Error 30019",
                              ui::MB_OKCANCEL | ui::MB_DEFBUTTON2);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(button, ui::IDCANCEL);
  EXPECT_NE(err.find("QRVLX.OCX: Error 30019"), std::string::npos);
  EXPECT_NE(err.find("Something failed"), std::string::npos);
}

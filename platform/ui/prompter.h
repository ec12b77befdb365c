// Message boxes and dialogs, shown through one replaceable prompter.
//
// Everything the system puts in front of a person (error boxes, confirmation
// dialogs) is described as data, a `Dialog`, and handed to the prompter that is
// installed for the process. The default prompter writes the dialog to standard
// error and takes its default button at once, so a headless process never blocks;
// an application may install an interactive prompter, and tests install a
// `ScriptedPrompter` that records what was shown and answers from a script.
//
// MessageBox() keeps the familiar call shape: text, caption and MB_* style in, the
// id of the chosen button (IDOK, IDYES, ...) out. Richer dialogs (check boxes,
// radio groups, several text lines) use ShowDialog() with the same prompter.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {

// Button sets (low four bits of the style).
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_RETRYCANCEL = 0x5;
inline constexpr unsigned MB_TYPEMASK = 0xF;
// Icons.
inline constexpr unsigned MB_ICONHAND = 0x10;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONSTOP = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x30;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONASTERISK = 0x40;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_ICONMASK = 0xF0;
// Default button.
inline constexpr unsigned MB_DEFBUTTON1 = 0x000;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x200;
inline constexpr unsigned MB_DEFMASK = 0xF00;
// Modality (recorded, no further meaning here).
inline constexpr unsigned MB_APPLMODAL = 0x0000;
inline constexpr unsigned MB_SYSTEMMODAL = 0x1000;
inline constexpr unsigned MB_TASKMODAL = 0x2000;
inline constexpr unsigned MB_SETFOREGROUND = 0x10000;
inline constexpr unsigned MB_TOPMOST = 0x40000;

// Button ids (results).
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

struct Button {
  int id = IDOK;
  std::string label;
  // A button that does something without ending the dialog (a help button):
  // interactive prompters run `action` and keep the dialog open.
  bool closes = true;
  std::function<void()> action{};
};

struct CheckBox {
  int id = 0;
  std::string label;
  bool checked = false;
};

struct RadioGroup {
  int id = 0;
  std::string label;
  std::vector<std::string> options;
  int selected = 0;  // index into options
  std::vector<bool> enabled{};  // per option; empty: all enabled
};

// A dialog as data. `kind` names it for scripts and logs: "MessageBox" for
// message boxes, the dialog's own name otherwise ("DeviceConfirm", ...).
struct Dialog {
  std::string kind = "MessageBox";
  std::string title;
  std::vector<std::string> lines;  // the text, one entry per line
  std::vector<Button> buttons;
  int default_button = IDOK;  // id of the button taken by a non-interactive answer
  std::vector<CheckBox> checks;
  std::vector<RadioGroup> radios;
  unsigned style = 0;  // MB_* style for message boxes
  // Rules between controls (one group's choice enabling another's options): run
  // after every change an interactive prompter makes, and by Settle().
  std::function<void(Dialog&)> on_change{};

  // The text lines joined with '\n'.
  std::string Text() const;
};

// What the person chose: the button and the final state of the controls.
struct Answer {
  int button = IDOK;
  std::vector<bool> checks;  // same order as Dialog::checks
  std::vector<int> radios;   // selected index per Dialog::radios
};

// The answer that takes the default button and leaves every control as shown.
Answer DefaultAnswer(const Dialog& dialog);

class Prompter {
 public:
  virtual ~Prompter() = default;
  // Shows the dialog and returns the answer; may be called from any thread.
  virtual Answer Show(const Dialog& dialog) = 0;
};

// Writes the dialog to standard error and takes the default answer at once.
class DefaultPrompter final : public Prompter {
 public:
  Answer Show(const Dialog& dialog) override;
};

// For tests: records every dialog and answers from a queue of scripted answers;
// once the queue is empty it takes each dialog's default answer.
class ScriptedPrompter final : public Prompter {
 public:
  Answer Show(const Dialog& dialog) override;

  // Queues the button for the next dialog (controls left as shown).
  void Push(int button);
  void Push(Answer answer);

  std::vector<Dialog> Shown() const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::deque<Answer> script_;
  std::vector<Dialog> shown_;
};

// The prompter of the process (the default one until another is installed).
std::shared_ptr<Prompter> CurrentPrompter();

// Installs a prompter (nullptr restores the default); returns the previous one.
std::shared_ptr<Prompter> SetPrompter(std::shared_ptr<Prompter> prompter);

// Installs a prompter for the lifetime of the object.
class ScopedPrompter {
 public:
  explicit ScopedPrompter(std::shared_ptr<Prompter> prompter)
      : previous_(SetPrompter(std::move(prompter))) {}
  ~ScopedPrompter() { SetPrompter(std::move(previous_)); }
  ScopedPrompter(const ScopedPrompter&) = delete;
  ScopedPrompter& operator=(const ScopedPrompter&) = delete;

 private:
  std::shared_ptr<Prompter> previous_;
};

// Builds the dialog of a message box: text split into lines, the buttons of the
// style's button set, the default button from MB_DEFBUTTONn.
Dialog MessageBoxDialog(std::string_view text, std::string_view caption, unsigned style);

// Shows a message box through the current prompter; returns the button id.
int MessageBox(std::string_view text, std::string_view caption, unsigned style);

// Shows any dialog through the current prompter.
Answer ShowDialog(const Dialog& dialog);

}  // namespace platform::ui

// The prompter registry, the default and scripted prompters, and MessageBox.
#include "platform/ui/prompter.h"

#include <cstdio>
#include <utility>

namespace platform::ui {
namespace {

// A function-local static, so the lock exists on first use whatever order the process's static
// objects are initialised in.
std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}

// The installed prompter, empty until CurrentPrompter() fills it or SetPrompter() puts one in; it
// is read and written only under RegistryMutex().
std::shared_ptr<Prompter>& Installed() {
  static std::shared_ptr<Prompter> prompter;
  return prompter;
}

Button MakeButton(int id, const char* label) {
  Button button;
  button.id = id;
  button.label = label;
  return button;
}

// The order of each list is the order MB_DEFBUTTONn counts in. A value with no case, MB_OK among
// them, gives the single OK button.
std::vector<Button> ButtonsOf(unsigned type) {
  switch (type) {
    case MB_OKCANCEL: return {MakeButton(IDOK, "OK"), MakeButton(IDCANCEL, "Cancel")};
    case MB_ABORTRETRYIGNORE:
      return {MakeButton(IDABORT, "Abort"), MakeButton(IDRETRY, "Retry"), MakeButton(IDIGNORE, "Ignore")};
    case MB_YESNOCANCEL:
      return {MakeButton(IDYES, "Yes"), MakeButton(IDNO, "No"), MakeButton(IDCANCEL, "Cancel")};
    case MB_YESNO: return {MakeButton(IDYES, "Yes"), MakeButton(IDNO, "No")};
    case MB_RETRYCANCEL: return {MakeButton(IDRETRY, "Retry"), MakeButton(IDCANCEL, "Cancel")};
    default: return {MakeButton(IDOK, "OK")};
  }
}

}  // namespace

// Lines {"a", "b"} give "a\nb": there is no newline after the last line, and no lines give an
// empty string.
std::string Dialog::Text() const {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i != 0) text += '\n';
    text += lines[i];
  }
  return text;
}

// The values are copied in the dialog's order, so answer.checks[i] belongs to dialog.checks[i].
// The dialog's on_change rules are not run here.
Answer DefaultAnswer(const Dialog& dialog) {
  Answer answer;
  answer.button = dialog.default_button;
  for (const CheckBox& check : dialog.checks) answer.checks.push_back(check.checked);
  for (const RadioGroup& group : dialog.radios) answer.radios.push_back(group.selected);
  return answer;
}

Answer DefaultPrompter::Show(const Dialog& dialog) {
  Answer answer = DefaultAnswer(dialog);
  std::string out = "[" + dialog.kind + "] " + dialog.title + "\n";
  for (const std::string& line : dialog.lines) out += "  " + line + "\n";
  for (const CheckBox& check : dialog.checks) {
    out += std::string("  [") + (check.checked ? "x" : " ") + "] " + check.label + "\n";
  }
  for (const RadioGroup& group : dialog.radios) {
    out += "  " + group.label + ":";
    for (std::size_t i = 0; i < group.options.size(); ++i) {
      out += (static_cast<int>(i) == group.selected ? " (*) " : " ( ) ") + group.options[i];
    }
    out += "\n";
  }
  // A dialog with no button of the default id prints "OK" here, while the answer still carries
  // default_button.
  std::string chosen = "OK";
  for (const Button& button : dialog.buttons) {
    if (button.id == answer.button) chosen = button.label;
  }
  out += "  -> " + chosen + "\n";
  std::fputs(out.c_str(), stderr);
  return answer;
}

// Each dialog is recorded, including one answered by default after the script runs out, so Shown()
// lists every call.
Answer ScriptedPrompter::Show(const Dialog& dialog) {
  std::lock_guard lock(mutex_);
  shown_.push_back(dialog);
  if (script_.empty()) return DefaultAnswer(dialog);
  Answer answer = std::move(script_.front());
  script_.pop_front();
  // Controls the script left out keep the state they were shown with.
  Answer defaults = DefaultAnswer(dialog);
  // Only missing trailing entries are filled in. A scripted checks {false} for a dialog with three
  // check boxes keeps its first value and takes the other two as shown. Entries beyond the
  // dialog's count stay as scripted.
  for (std::size_t i = answer.checks.size(); i < defaults.checks.size(); ++i) {
    answer.checks.push_back(defaults.checks[i]);
  }
  for (std::size_t i = answer.radios.size(); i < defaults.radios.size(); ++i) {
    answer.radios.push_back(defaults.radios[i]);
  }
  return answer;
}

// Checks and radios stay empty, so Show() fills every control from the dialog it answers.
void ScriptedPrompter::Push(int button) {
  Answer answer;
  answer.button = button;
  Push(std::move(answer));
}

void ScriptedPrompter::Push(Answer answer) {
  std::lock_guard lock(mutex_);
  script_.push_back(std::move(answer));
}

// Returns a copy, so a test can look at it while other threads keep showing dialogs.
std::vector<Dialog> ScriptedPrompter::Shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

void ScriptedPrompter::Clear() {
  std::lock_guard lock(mutex_);
  shown_.clear();
  script_.clear();
}

// An empty slot, whether never filled or emptied by SetPrompter(nullptr), gets a new
// DefaultPrompter here; this is how nullptr restores the default.
std::shared_ptr<Prompter> CurrentPrompter() {
  std::lock_guard lock(RegistryMutex());
  if (!Installed()) Installed() = std::make_shared<DefaultPrompter>();
  return Installed();
}

// The previous prompter can be empty when none was ever asked for. Restoring that empty one leaves
// the next CurrentPrompter() to make a fresh default.
std::shared_ptr<Prompter> SetPrompter(std::shared_ptr<Prompter> prompter) {
  std::lock_guard lock(RegistryMutex());
  std::shared_ptr<Prompter> previous = std::move(Installed());
  Installed() = std::move(prompter);
  return previous;
}

Dialog MessageBoxDialog(std::string_view text, std::string_view caption, unsigned style) {
  Dialog dialog;
  dialog.title = std::string(caption);
  dialog.style = style;
  // The text is split at every '\n': "a\nb" gives "a" and "b", a trailing newline gives a last
  // empty line, and empty text gives one empty line.
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find('\n', start);
    // For the last piece, end is npos, which substr reads as "up to the end".
    dialog.lines.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  dialog.buttons = ButtonsOf(style & MB_TYPEMASK);
  // MB_DEFBUTTON2 (0x100) >> 8 gives 1, the second button. An index past the set, such as
  // MB_DEFBUTTON3 with MB_OKCANCEL, falls back to the first button.
  std::size_t index = (style & MB_DEFMASK) >> 8;
  if (index >= dialog.buttons.size()) index = 0;
  dialog.default_button = dialog.buttons[index].id;
  return dialog;
}

int MessageBox(std::string_view text, std::string_view caption, unsigned style) {
  return ShowDialog(MessageBoxDialog(text, caption, style)).button;
}

Answer ShowDialog(const Dialog& dialog) {
  // The prompter is called without the registry lock: it may block for a person.
  std::shared_ptr<Prompter> prompter = CurrentPrompter();
  // The local shared_ptr keeps this prompter alive even if SetPrompter() replaces it while Show()
  // is still waiting.
  return prompter->Show(dialog);
}

}  // namespace platform::ui

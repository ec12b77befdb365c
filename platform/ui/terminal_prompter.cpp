// The terminal prompter: draws a dialog as text and reads the person's choices.
#include "platform/ui/terminal_prompter.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <sstream>

#include "platform/ui/dialogs.h"

namespace platform::ui {
namespace {

// Lowercases the text and drops '&', so "&Yes" and "yes" compare equal. It is used both to draw
// check box labels and to match typed labels.
std::string Plain(std::string_view label) {
  std::string out;
  for (char c : label) {
    if (c != '&') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// Only spaces, tabs and '\r' are trimmed; '\r' covers input lines ending in "\r\n". A line of
// blanks becomes empty and so takes the default button.
std::string Trim(const std::string& s) {
  auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// When the group has an enabled list, an option outside it counts as disabled.
bool Enabled(const RadioGroup& group, int option) {
  return group.enabled.empty() || (option >= 0 && static_cast<std::size_t>(option) < group.enabled.size() &&
                                   group.enabled[static_cast<std::size_t>(option)]);
}

void Draw(const Dialog& d, std::ostream& out) {
  out << "== " << d.title << " ==\n";
  for (const auto& line : d.lines) out << "  " << line << '\n';
  for (std::size_t i = 0; i < d.checks.size(); ++i) {
    out << "  c" << i + 1 << " [" << (d.checks[i].checked ? 'x' : ' ') << "] " << Plain(d.checks[i].label) << '\n';
  }
  for (std::size_t g = 0; g < d.radios.size(); ++g) {
    const RadioGroup& group = d.radios[g];
    out << "  r" << g + 1 << ' ' << group.label << ":\n";
    for (std::size_t i = 0; i < group.options.size(); ++i) {
      int option = static_cast<int>(i);
      // The selected option is shown as (*) even when the rules have disabled it; an unselected
      // disabled option shows " - ".
      out << "     " << i + 1 << ' ' << (option == group.selected ? "(*)" : Enabled(group, option) ? "( )" : " - ")
          << ' ' << group.options[i] << '\n';
    }
  }
  out << " ";
  for (std::size_t i = 0; i < d.buttons.size(); ++i) {
    out << ' ' << i + 1 << ':' << d.buttons[i].label << (d.buttons[i].id == d.default_button ? "*" : "");
  }
  out << "\n> " << std::flush;
}

}  // namespace

TerminalPrompter::TerminalPrompter() : TerminalPrompter(std::cin, std::cerr) {}
TerminalPrompter::TerminalPrompter(std::istream& in, std::ostream& out) : in_(in), out_(out) {}

Answer TerminalPrompter::Show(const Dialog& shown) {
  std::lock_guard lock(mutex_);
  // Works on a copy, so toggles and rule changes never reach the caller's dialog. The rules run
  // once before the first draw, so the first screen already obeys them.
  Dialog d = shown;
  if (d.on_change) d.on_change(d);
  Draw(d, out_);
  std::string line;
  while (std::getline(in_, line)) {
    line = Trim(line);
    const Button* chosen = nullptr;
    if (line.empty()) {
      for (const auto& b : d.buttons) {
        if (b.id == d.default_button) chosen = &b;
      }
      // If no button carries the default id, the default answer is returned at once and no action
      // is run.
      if (chosen == nullptr) return DefaultAnswer(d);
    } else if (line == "?") {
      Draw(d, out_);
      continue;
    } else if ((line[0] == 'c' || line[0] == 'r') && line.size() > 1 && std::isspace(static_cast<unsigned char>(line[1]))) {
      std::istringstream args(line.substr(1));
      int a = 0, b = 0;
      bool ok = false;
      // "c 2" toggles checks[1]. "c 0", a number past the count, or a missing number gives "not
      // possible".
      if (line[0] == 'c' && (args >> a) && a >= 1 && static_cast<std::size_t>(a) <= d.checks.size()) {
        d.checks[static_cast<std::size_t>(a - 1)].checked = !d.checks[static_cast<std::size_t>(a - 1)].checked;
        ok = true;
      } else if (line[0] == 'r' && (args >> a >> b) && a >= 1 && static_cast<std::size_t>(a) <= d.radios.size()) {
        RadioGroup& group = d.radios[static_cast<std::size_t>(a - 1)];
        // "r 1 3" selects index 2 of the first group, but only if that option is enabled.
        if (b >= 1 && static_cast<std::size_t>(b) <= group.options.size() && Enabled(group, b - 1)) {
          group.selected = b - 1;
          ok = true;
        }
      }
      if (!ok) {
        out_ << "  not possible\n> " << std::flush;
        continue;
      }
      // After each accepted change the rules run again and the dialog is redrawn, so the person
      // sees the options the change enabled or disabled.
      if (d.on_change) d.on_change(d);
      Draw(d, out_);
      continue;
    } else {
      char* end = nullptr;
      long n = std::strtol(line.c_str(), &end, 10);
      // A number must fill the whole line: "2" picks the second button, while "2x" leaves end
      // short of '\0' and is tried as a label.
      if (*end == '\0' && n >= 1 && static_cast<std::size_t>(n) <= d.buttons.size()) {
        chosen = &d.buttons[static_cast<std::size_t>(n - 1)];
      }
      for (const auto& b : d.buttons) {
        if (chosen == nullptr && Plain(b.label) == Plain(line)) chosen = &b;
      }
      if (chosen == nullptr) {
        out_ << "  type a button number, c N, r G N or ?\n> " << std::flush;
        continue;
      }
    }
    // The action runs before the closes check. A help button runs its action and asks again, and
    // the dialog keeps any changes made so far.
    if (chosen->action) chosen->action();
    if (!chosen->closes) {
      out_ << "> " << std::flush;
      continue;
    }
    // The controls come from the working copy, with the toggles and rule effects made during this
    // session.
    Answer answer = DefaultAnswer(d);
    answer.button = chosen->id;
    return answer;
  }
  // At end of input, the default answer is built from the working copy, so changes already made
  // are kept.
  return DefaultAnswer(d);
}

}  // namespace platform::ui

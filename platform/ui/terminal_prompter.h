// An interactive prompter for a terminal: an application installs it (SetPrompter)
// to let a person answer dialogs on standard input.
//
// The dialog is drawn as text: title, lines, numbered check boxes, radio groups
// and buttons, the default button marked with '*'. A person then types
//   <Enter>        the default button
//   N or a label   button N (1-based) or the button of that label ('&' ignored)
//   c N            toggle check box N
//   r G N          select option N of radio group G (disabled options refuse)
//   ?              draw the dialog again
// A button that does not close the dialog (help) runs its action and asks again.
// End of input takes the default answer, so a closed terminal never blocks.
#pragma once

#include <iosfwd>
#include <mutex>

#include "platform/ui/prompter.h"

namespace platform::ui {

class TerminalPrompter final : public Prompter {
 public:
  // Standard input and standard error.
  TerminalPrompter();
  TerminalPrompter(std::istream& in, std::ostream& out);
  Answer Show(const Dialog& dialog) override;

 private:
  std::istream& in_;
  std::ostream& out_;
  std::mutex mutex_;  // one dialog at a time on the terminal
};

}  // namespace platform::ui

// The system's modal dialogs as data, and the help viewer.
//
// Each builder returns a Dialog to show with ShowDialog() through the installed
// prompter; what the person chose comes back in the Answer. Dialog kinds:
//   "ErrorPopup"    the run-time error pop-up of a control, with two help buttons
//   "DeviceConfirm" the question whether to save a new device map (Yes/No)
//   "CallProgress"  the simulated call-progress outcome: result and reason groups
//   "About"         an about box
//   "Help"          a request to the help viewer (WinHelp)
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/prompter.h"

namespace platform::ui {

// Applies an answer's checks and radio choices to the dialog, runs its rules, and
// returns the answer as the rules leave it (a choice the rules disable moves to
// what they select).
Answer Settle(const Dialog& dialog, const Answer& answer);

// ---- the help viewer ----
inline constexpr unsigned HELP_CONTEXT = 0x0001;
inline constexpr unsigned HELP_QUIT = 0x0002;
inline constexpr unsigned HELP_INDEX = 0x0003;
// Shows the help file at a context through the prompter (kind "Help", the file as
// title, "Context N" as its line); never blocks the non-interactive prompters.
bool WinHelp(std::string_view help_file, unsigned command, unsigned long data);

// ---- dialogs ----
inline constexpr int IDHELPERROR = 100;      // "Help on Error N"
inline constexpr int IDHELPRUNTIME = 101;    // "Help on Run-Time Errors"

// The control's error pop-up for run-time error `code`: its help buttons open
// "Qrvlxhelp.HLP" at context code - 16000 and 4000 and leave the dialog open.
Dialog ErrorPopupDialog(int code, std::string_view text);

// The device-map question; IDYES saves.
Dialog DeviceConfirmDialog();

// The call-progress outcome for a number dialled on the simulated line: group 0
// "DialResult" (codes 0-8 = option index), group 1 "DialReason" (codes 0-5); the
// reasons a result allows follow from the result. Opens on "Answer" with
// "Cadence Break".
Dialog CallProgressDialog(std::string_view number);
struct CallProgressChoice {
  int result = 2;
  int reason = 4;
};
// The pair an answer stands for, after the dialog's rules.
CallProgressChoice ReadCallProgress(const Dialog& dialog, const Answer& answer);

// An about box: a title, text lines and an OK button.
Dialog AboutDialog(std::string_view title, std::vector<std::string> lines);

}  // namespace platform::ui

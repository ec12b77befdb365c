// The line control's dialogs as data: the error pop-up, the about box and the
// property page's fields.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/prompter.h"

namespace qrvlx {

inline constexpr int kIdHelpOnError = 100;
inline constexpr int kIdHelpOnRunTimeErrors = 101;
inline constexpr const char* kHelpFile = "Qrvlxhelp.HLP";

platform::ui::Dialog ErrorPopupDialog(unsigned code, const std::string& text);
// Shows the pop-up until OK or close; the help buttons log the help request.
void ShowErrorPopupDialog(unsigned code, const std::string& text);

platform::ui::Dialog AboutBoxDialog();
void ShowAboutBox();

// One field of the property page ("General").
struct PropPageField {
  const char* property;
  enum Kind { kText, kDropDown, kCheckBox } kind;
  std::vector<std::string> options;  // drop-down entries by index
};
const std::vector<PropPageField>& PropertyPageFields();

}  // namespace qrvlx

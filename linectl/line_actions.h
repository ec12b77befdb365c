// The line control's actions: the 36 codes of its Action property as a table for the
// dispatcher (linectl/action_dispatch.h), and the run of one code on a control.
#pragma once

#include <span>

#include "channels/dxapi.h"
#include "linectl/action_dispatch.h"

namespace qrvlx {

class CQrvlxCtrl;

// Code n is entry n - 1.
[[nodiscard]] std::span<const action::ActionEntry> LineActions();

// Dispatches `code` on the control with its logging switches and closing steps.
Status RunLineAction(CQrvlxCtrl& control, int code);

}  // namespace qrvlx

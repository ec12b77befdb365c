// ReportError: the one way a run-time error is reported (log, pop-up or message
// box, and the record in the control that the next check raises).
#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "channels/line_owner.h"
#include "channels/scchan.h"
#include "common/log.h"
#include "platform/ui/prompter.h"

namespace qrvlx {

namespace {
std::atomic<bool> g_error_popup{true};
}  // namespace

bool ErrorPopupEnabled() { return g_error_popup.load(); }
void SetErrorPopupEnabled(bool on) { g_error_popup.store(on); }

unsigned ReportError(LineOwner* control, unsigned code, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // The prefix and the text go out in separate calls, so a text of any length
  // (up to the buffer) reaches the log whole.
  LogPrintf("@F Error #%u ", code);
  LogPuts(text);
  LogPuts("\n");
  if (control == nullptr) {
    platform::ui::MessageBox(text, "QRVLX Error", platform::ui::MB_OK | platform::ui::MB_ICONERROR);
    return code;
  }
  if (ErrorPopupEnabled()) control->ShowErrorPopup(code, text);
  control->RecordError(code, text);
  return code;
}

unsigned HangupError(LineOwner* control, int line) {
  if (ScChan* chan = Chan(line)) {
    if (chan->DxApi.ClearHangupErrorPending != nullptr) {
      chan->DxApi.ClearHangupErrorPending(control, line);
    } else {
      chan->HangupErrorPending.Store(0);
    }
  }
  if (control != nullptr) control->RecordError(kErrCallerHungUp, kCallerHungUpText);
  return kErrCallerHungUp;
}

}  // namespace qrvlx

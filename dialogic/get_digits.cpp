// GetDigits: collect digits into the line's digit buffer under a termination table.
#include <algorithm>

#include "channels/line_checks.h"
#include "channels/line_owner.h"
#include "channels/scchan.h"
#include "channels/term_event.h"
#include "common/log.h"
#include "dialogic/completion.h"
#include "dialogic/digit_mask.h"
#include "dialogic/digits.h"
#include "dialogic/dx_error.h"
#include "dialogic/dx_runtime.h"
#include "dialogic/term_table.h"

namespace dialogic {

using qrvlx::LineOwner;
using qrvlx::Status;

// Starts dx_getdig asynchronously and waits for its completion; the digits are left as a string in
// ch.DigitBuffer.dg_value.
Status GetDigits(LineOwner* control, int line, int maxDigits, int maxSecs, int maxSilence, const char* termTones) {
  qrvlx::CheckedDevice vox;
  if (Status st = qrvlx::CheckVox(control, line, &vox)) return st;
  qrvlx::ScChan& ch = *qrvlx::Chan(line);
  // The calling control's log level applies when there is one, else the line's own.
  const int log_level = control != nullptr ? control->LogLevel() : ch.LogLevel;
  // maxDigits may be lowered below, so the caller's value is kept for the error message.
  const int requested = maxDigits;
  // With maxSecs 0 only digits already buffered are taken: none returns at once with an empty
  // buffer, and otherwise maxDigits is capped, so 10 requested with 3 buffered collects 3.
  if (maxSecs == 0) {
    const long buffered = ATDX_BUFDIGS(vox.handle);
    if (buffered == -1) {
      const long err = ATDV_LASTERR(vox.handle);
      return static_cast<Status>(qrvlx::ReportError(control, 20062, "Dialogic API error ATDX_BUFDIGS(%d) %ld '%s'%s",
                                                    vox.handle, err, ATDV_ERRMSGP(vox.handle), DxHint(err)));
    }
    if (buffered == 0) {
      ch.DigitBuffer.dg_value[0] = 0;
      if (log_level == 2) LogPrintf("No digits pending on line %d\n", line);
      return 0;
    }
    maxDigits = std::min(maxDigits, static_cast<int>(buffered));
  }
  // The runtime's digit buffer holds at most LEN_DIGBUF digits, so a larger count is refused
  // before anything is started.
  if (maxDigits > LEN_DIGBUF)
    return static_cast<Status>(
        qrvlx::ReportError(control, 20062, "MaxDigits=%d, Dialogic max is LEN_DIGBUF", requested));
  // Each limit becomes one termination entry, and the first condition met ends the collection;
  // termTones are the listed stop digits.
  StartTermTable(line);
  AddMaxSilenceEntry(line, maxSilence);
  AddMaxTimeEntry(line, maxSecs);
  AddMaxDigitsEntry(line, maxDigits);
  AddDigitMaskEntry(line, kStopListed, termTones);
  if (ch.LogLevel != 0) LogPuts(DescribeTermTable(line).c_str());
  // Cleared before the start so that a failed start leaves an empty string, not the previous
  // digits.
  ch.DigitBuffer.dg_value[0] = 0;
  // Prepared before dx_getdig because the completion may arrive as soon as the asynchronous call
  // is made.
  qrvlx::PrepareTermEvent(control, line);
  if (dx_getdig(vox.handle, TermTable(line), &ch.DigitBuffer, EV_ASYNC) == -1)
    return ReportStartFailure(control, 20032, "dx_getdig", line, vox.handle);
  if (Status st = WaitForCompletion(control, line, 20032, "dx_getdig")) return st;
  // Logged only when the line does not run in asynchronous mode.
  if (log_level != 0 && ch.AsyncMode == 0) LogPrintf("Digits received='%s'\n", ch.DigitBuffer.dg_value);
  return 0;
}

}  // namespace dialogic

// Termination evaluation shared by the play, record, tone, digit and dial operations.
#include "dialogic/completion.h"

#include "channels/line_owner.h"
#include "channels/scchan.h"
#include "channels/term_event.h"
#include "config/device_map.h"
#include "dialogic/dx_error.h"
#include "dialogic/dx_runtime.h"

namespace dialogic {

using qrvlx::Status;

// The runtime's last error is read from the device at once, so the message carries its number, its
// text and whatever hint DxHint gives for that number.
Status ReportStartFailure(qrvlx::LineOwner* control, unsigned code, const char* function, int number,
                          int device) {
  const long err = ATDV_LASTERR(device);
  return static_cast<Status>(qrvlx::ReportError(control, code, "Dialogic API error %s(%d)=%ld '%s'%s",
                                                function, number, err, ATDV_ERRMSGP(device), DxHint(err)));
}

Status WaitForCompletion(qrvlx::LineOwner* control, int line, unsigned code, const char* function) {
  // A failed wait means the application ended, which is reported under its own code 20101 rather
  // than the operation's code.
  if (!qrvlx::WaitForTermEvent(line))
    return static_cast<Status>(qrvlx::ReportError(
        control, qrvlx::kTermAppTerminated, "The Application was terminated while an action was in progress."));
  const qrvlx::ScChan& ch = *qrvlx::Chan(line);
  // With AsyncMode set the termination is not evaluated here, so the call counts as a success.
  if (ch.AsyncMode != 0) return 0;
  int error = 0;
  if (!qrvlx::IsErrorTermination(line, &error)) return 0;
  // An error termination is reported against the voice device, with the line number as the
  // message's number.
  return ReportStartFailure(control, code, function, line, ch.VoiceDevice);
}

bool LineIsALaw(int line) {
  return config::VoxLawOfLine(config::TheDeviceMap(), line) == config::VOXLAW_ALAW;
}

}  // namespace dialogic

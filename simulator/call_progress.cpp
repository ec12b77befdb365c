// DialWithCPA on the simulated line: the digits go out as DTMF tones, then the
// person at the simulator chooses the call's outcome in the call-progress dialog.
#include "channels/scchan.h"
#include "common/log.h"
#include "platform/ui/dialogs.h"
#include "simulator/line_ops.h"

namespace simulator {

Status DialWithCPA(LineOwner* control, int line, const char* dialString, short* result, short* reason) {
  const char* number = dialString != nullptr ? dialString : "";
  if (Status st = qrvlx::GetDxApiTable(qrvlx::kWaveApiName).Dial(control, line, number)) return st;
  LogPrintf("Quorvl:SimCPA(%s)\n", number);
  const platform::ui::Dialog dialog = platform::ui::CallProgressDialog(number);
  const platform::ui::CallProgressChoice choice =
      platform::ui::ReadCallProgress(dialog, platform::ui::ShowDialog(dialog));
  LogPrintf("Quorvl:SimCPA(%s, %d, %d) = %d\n", number, choice.result, choice.reason, choice.result);
  LinkState& link = Link();
  link.lastDialled = number;
  link.lastResult = choice.result;
  link.lastReason = choice.reason;
  if (result != nullptr) *result = static_cast<short>(choice.result);
  if (reason != nullptr) *reason = static_cast<short>(choice.reason);
  return 0;
}

}  // namespace simulator

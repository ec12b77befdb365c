// Hands the Dialogic back end's operations to the "Win32" and "IPLink" tables.
#include "channels/scchan.h"
#include "channels/term_event.h"
#include "dialogic/dialogic.h"
#include "dialogic/digits.h"
#include "dialogic/dx_error.h"
#include "dialogic/dx_runtime.h"

namespace dialogic {

namespace {

// The runtime's text and hint for an error termination's number (the voice device's
// last error text when the number is its last error).
void RuntimeErrorText(int line, int error, const char** text, const char** hint) {
  const qrvlx::ScChan* ch = qrvlx::Chan(line);
  *text = ch != nullptr && ch->VoiceDevice != 0 ? ATDV_ERRMSGP(ch->VoiceDevice) : "";
  *hint = DxHint(error);
}

void Fill(qrvlx::DxApi& api) {
  api.Assign = Assign;
  api.UnAssign = UnAssign;
  api.Abort = Abort;
  api.EnableAudioEvents = EnableAudioEvents;
  api.SetRingsBeforeAnswer = SetRingsBeforeAnswer;
  api.EnableDigitType = EnableDigitType;
  api.DisableDigitType = DisableDigitType;
  api.MFEnable = MFEnable;
  api.MFDisable = MFDisable;
  api.ClearDigits = ClearDigits;
  api.GetNrDigits = GetNrDigits;
}

}  // namespace

void ProvideDialogicOperations() {
  qrvlx::DxApi win32{};
  win32.Name = qrvlx::kWin32ApiName;
  Fill(win32);
  qrvlx::ProvideOperations(win32);

  qrvlx::DxApi iplink{};
  iplink.Name = qrvlx::kIPLinkApiName;
  Fill(iplink);
  qrvlx::ProvideOperations(iplink);

  qrvlx::SetRuntimeErrorText(RuntimeErrorText);
}

}  // namespace dialogic

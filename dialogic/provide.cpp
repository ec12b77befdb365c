// Hands the Dialogic back end's operations to the "Win32" and "IPLink" tables.
#include "channels/scchan.h"
#include "channels/term_event.h"
#include "dialogic/dial_hook.h"
#include "dialogic/device_params.h"
#include "dialogic/dialogic.h"
#include "dialogic/digits.h"
#include "dialogic/dx_error.h"
#include "dialogic/dx_runtime.h"
#include "dialogic/iplink_line_ops.h"
#include "dialogic/isdn.h"
#include "dialogic/play_record.h"
#include "dialogic/sc_route.h"
#include "dialogic/signal_bits.h"
#include "dialogic/tone_sv.h"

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
  api.GetDigits = GetDigits;
  api.PlayFile = PlayFile;
  api.PlayWave = PlayWave;
  api.PlayFileList = PlayFileList;
  api.RecordFile = RecordFile;
  api.RecordWave = RecordWave;
  api.RecordCallers = RecordCallers;
  api.PlayReachedEnd = PlayReachedEnd;
  api.PlayStoppedByDigit = PlayStoppedByDigit;
  api.PlayTone = PlayTone;
  api.SetPlaySpeed = SetPlaySpeed;
  api.SetPlayVolume = SetPlayVolume;
  api.ResetSV = ResetSV;
  api.ClearSV = ClearSV;
  api.SetSVDigits = SetSVDigits;
  api.HasSpeedVolume = HasSpeedVolume;
  api.GetHookState = GetHookState;
  api.ConnectCallers = ConnectCallers;
  api.DisconnectCallers = DisconnectCallers;
  api.SC_AssignVox = SC_AssignVox;
  api.SC_UnassignVox = SC_UnassignVox;
  api.GetNumericParameter = GetNumericParameter;
  api.SetNumericParameter = SetNumericParameter;
  api.GetStringParameter = GetStringParameter;
  api.SetStringParameter = SetStringParameter;
}

// Operations whose IPLink form needs the VoIP layer's calls, and the signalling bits
// that IPLink lines do not have: the board form serves only the "Win32" table.
void FillBoardOnly(qrvlx::DxApi& api) {
  api.Dial = Dial;
  api.DialWithCPA = DialWithCPA;
  api.SetHookState = SetHookState;
  api.Wink = Wink;
  api.SetBitTransitionEvents = SetBitTransitionEvents;
  api.EnableBits = EnableBits;
  api.DisableBits = DisableBits;
  api.SetBits = SetBits;
  api.GetTBits = GetTBits;
  api.GetRBits = GetRBits;
  api.SetHangupBits = SetHangupBits;
  api.SetRingBits = SetRingBits;
  api.SetOnHookBits = SetOnHookBits;
  api.SetOffHookBits = SetOffHookBits;
  api.AcceptCall = AcceptCall;
  api.RejectCall = RejectCall;
  api.Restart = Restart;
}

}  // namespace

void ProvideDialogicOperations() {
  qrvlx::DxApi win32{};
  win32.Name = qrvlx::kWin32ApiName;
  Fill(win32);
  FillBoardOnly(win32);
  qrvlx::ProvideOperations(win32);

  qrvlx::DxApi iplink{};
  iplink.Name = qrvlx::kIPLinkApiName;
  Fill(iplink);
  iplink.DialWithCPA = IPLinkDialWithCPA;
  iplink.SetHookState = IPLinkSetHookState;
  iplink.RejectCall = IPLinkRejectCall;
  iplink.Restart = IPLinkRestart;
  qrvlx::ProvideOperations(iplink);

  ProvideScBusPrimitives();
  // With no line, the board-level numeric parameters still work.
  qrvlx::DxApi undefined{};
  undefined.Name = qrvlx::kUndefinedApiName;
  undefined.GetNumericParameter = GetNumericParameter;
  undefined.SetNumericParameter = SetNumericParameter;
  qrvlx::ProvideOperations(undefined);

  qrvlx::SetRuntimeErrorText(RuntimeErrorText);
  ProvideRuntimeFiles();
}

}  // namespace dialogic

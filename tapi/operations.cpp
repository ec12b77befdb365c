// The "TAPI" table: the line check, the small operations, GetHandle, and handing the
// operations to the channel layer.
#include "channels/async_slot.h"
#include "channels/line_checks.h"
#include "channels/scchan.h"
#include "audio/sound_card.h"
#include "common/log.h"
#include "tapi/operations.h"
#include "tapi/state.h"
#include "tapi/tapi.h"

namespace qrvlx::tapi {

// The record number is mapped through TapiLineOf and checked against the assigned line. A nonzero
// status is returned by every operation at once.
Status CheckOpenLine(LineOwner* control, int line) {
  return CheckTapiLine(control, TapiLineOf(line), Tapi().AssignedLine);
}

// The name is logged when the control's log level is nonzero, even if the line check that follows
// fails.
Status Begin(LineOwner* control, int line, const char* logName) {
  if (logName != nullptr && control != nullptr && control->LogLevel() != 0) LogPrintf("%s:\n", logName);
  return CheckOpenLine(control, line);
}

// Returns 0 while a current call exists and reports kErrTapiNoCall otherwise.
Status NeedsCall(LineOwner* control) {
  if (Tapi().CurrhCall != 0) return 0;
  return static_cast<Status>(
      ReportError(control, kErrTapiNoCall, "This action can only be perform when a call is in progress."));
}

namespace {

// The TAPI record's fields answer for line 0 and the assigned line only.
ScChan* RecordFor(int line) {
  // For a line that does not map to the assigned line, the lookup returns null. The hangup queries
  // then answer 0 and GetOwner answers null.
  if (line != 0 && TapiLineOf(line) != Tapi().AssignedLine) return nullptr;
  return TapiRecord();
}

// Operations that only check the line on a TAPI line.
template <const char* Name>
Status CheckOnly(LineOwner* control, int line) {
  return Begin(control, line, Name);
}
template <const char* Name, typename A>
Status CheckOnly1(LineOwner* control, int line, A) {
  return Begin(control, line, Name);
}

constexpr char kMFDisable[] = "DxTapiMFDisable";
constexpr char kMFEnable[] = "DxTapiMFEnable";
constexpr char kResetSV[] = "DxTapiResetSV";
constexpr char kClearSV[] = "DxTapiClearSV";
constexpr char kWink[] = "DxTapiWink";
constexpr char kPlaySpeed[] = "DxTapiPlaySpeed";
constexpr char kPlayVolume[] = "DxTapiPlayVolume";
constexpr char kAudioEvents[] = "DxTapiAudioEventsEnable";
constexpr char kSetSVDigits[] = "DxTapiSetSVDigits";

// Does nothing.
void Poll(LineOwner*, int) {}

// Abort is set for the running operation's waits to see, and the sound-card engine is stopped at
// once. SetHookState clears the flag before its own waits.
Status Abort(LineOwner* control, int line) {
  if (Status st = Begin(control, line, "DxTapiAbort")) return st;
  Tapi().Abort = true;
  audio::WaveStop();
  return 0;
}

// Clears both the collected digits and the result that GetDigitBuffer hands out.
Status ClearDigits(LineOwner* control, int line) {
  if (Status st = Begin(control, line, "DxTapiClearDigits")) return st;
  Tapi().DigitBuffer.clear();
  Tapi().DigitResult.clear();
  return 0;
}

Status GetNrDigits(LineOwner* control, int line, short* count) {
  if (Status st = CheckOpenLine(control, line)) return st;
  // The count is the number of digits collected, narrowed to short. A null count only checks the
  // line.
  if (count != nullptr) *count = static_cast<short>(Tapi().DigitBuffer.size());
  return 0;
}

// These three return fixed answers whatever the line: 1, 1 and 0.
int HasSpeedVolume(LineOwner*, int) { return 1; }
int PlayReachedEnd(LineOwner*, int) { return 1; }
int PlayStoppedByDigit(LineOwner*, int) { return 0; }

int IsHangupDetected(LineOwner*, int line) {
  const ScChan* r = RecordFor(line);
  return r != nullptr ? r->HangupDetected.Load() : 0;
}

int IsHangupErrorPending(LineOwner*, int line) {
  const ScChan* r = RecordFor(line);
  return r != nullptr ? r->HangupErrorPending.Load() : 0;
}

// Reads and clears Abort in one call, so a second call returns 0 until Abort is set again. A line
// that fails the check returns 0 and leaves the flag unchanged.
int TakeAbortPending(LineOwner*, int line) {
  if (CheckOpenLine(nullptr, line) != 0) return 0;
  const bool abort = Tapi().Abort;
  Tapi().Abort = false;
  return abort ? 1 : 0;
}

// The pointer is valid until DigitResult is next changed, for example by ClearDigits.
const char* GetDigitBuffer(LineOwner*, int) { return Tapi().DigitResult.c_str(); }

// These clear functions act on the TAPI state or record without checking the line.
Status ClearAbortPending(LineOwner*, int) {
  Tapi().Abort = false;
  return 0;
}

Status ClearHangupErrorPending(LineOwner*, int) {
  if (ScChan* r = TapiRecord()) r->HangupErrorPending.Store(0);
  return 0;
}

Status ClearHangup(LineOwner*, int) {
  if (ScChan* r = TapiRecord()) r->HangupDetected.Store(0);
  return 0;
}

Status Spare(LineOwner*, int) { return 0; }

// Returns the owner stored on the record, or null for a line that does not map to it.
LineOwner* GetOwner(LineOwner*, int line) {
  const ScChan* r = RecordFor(line);
  return r != nullptr ? r->hCtl : nullptr;
}

// The buffers belong to the record, and null is returned when there is no record.
std::uint8_t* GetPhraseBuffer(LineOwner*, int) {
  ScChan* r = TapiRecord();
  return r != nullptr ? r->PhraseBuffer.get() : nullptr;
}

std::uint8_t* GetPhraseAuxBuffer(LineOwner*, int) {
  ScChan* r = TapiRecord();
  return r != nullptr ? r->PhraseAuxBuffer.get() : nullptr;
}

int PollTermEvent(LineOwner*, int) { return 0; }
Status PrepareTermEvent(LineOwner*, int) { return 0; }

// Off hook means a current call exists. The line is not checked.
Status GetHookState(LineOwner*, int, int* offHook) {
  if (offHook != nullptr) *offHook = Tapi().CurrhCall != 0 ? 1 : 0;
  return 0;
}

// Returns kErrAsyncNothing unless a line is assigned and the record maps to it within 1 to
// NrScChannels. Otherwise it reads from the TAPI record's slot.
Status ReadAsyncMessage(LineOwner*, int record, void* message) {
  const int line = TapiLineOf(record);
  if (Tapi().AssignedLine == 0 || line == 0 || line != Tapi().AssignedLine || line > NrScChannels)
    return kErrAsyncNothing;
  return ReadAsyncMessageFrom(TapiRecordIndex(), line, message);
}

}  // namespace

// The line is checked only against 1 to NrScChannels, not against the assigned line. Types 20 to
// 25 give the device, wave input, wave output, line handle, current call and offered call. Any
// other type is logged and returns -1, the same value an absent device or wave id has.
long GetHandle(LineOwner* control, int record, long handleType) {
  const int line = TapiLineOf(record);
  if (line == 0 || line > NrScChannels) {
    ReportError(control, kErrInvalidLine, "GetHandle:Invalid PhoneLine=%d", line);
    return -1;
  }
  const TapiState& t = Tapi();
  switch (handleType) {
    case 20: return t.Device;
    case 21: return t.WaveIn;
    case 22: return t.WaveOut;
    case 23: return static_cast<long>(t.hLine);
    case 24: return static_cast<long>(t.CurrhCall);
    case 25: return static_cast<long>(t.hCall);
    default: break;
  }
  LogPrintf("GetHandle(%ld) unknown type.\n", handleType);
  return -1;
}

// Fills one table with every operation and hands it to the channel layer. Entries built from
// CheckOnly and CheckOnly1 only log their name and check the line.
void ProvideTapiOperations() {
  DxApi api;
  api.Name = kTapiApiName;
  api.Poll = &Poll;
  api.PlayFile = &PlayFile;
  api.PlayWave = &PlayWave;
  api.PlayFileList = &PlayFileList;
  api.RecordFile = &RecordFile;
  api.RecordWave = &RecordWave;
  api.Abort = &Abort;
  api.ClearDigits = &ClearDigits;
  api.Dial = &Dial;
  api.DialWithCPA = &DialWithCPA;
  api.GetDigits = &GetDigits;
  api.MFDisable = &CheckOnly<kMFDisable>;
  api.MFEnable = &CheckOnly<kMFEnable>;
  api.ResetSV = &CheckOnly<kResetSV>;
  api.ClearSV = &CheckOnly<kClearSV>;
  api.GetNrDigits = &GetNrDigits;
  api.HasSpeedVolume = &HasSpeedVolume;
  api.IsHangupDetected = &IsHangupDetected;
  api.PlayReachedEnd = &PlayReachedEnd;
  api.PlayStoppedByDigit = &PlayStoppedByDigit;
  api.IsHangupErrorPending = &IsHangupErrorPending;
  api.TakeAbortPending = &TakeAbortPending;
  api.Wink = &CheckOnly<kWink>;
  api.PlayTone = &PlayTone;
  api.GetDigitBuffer = &GetDigitBuffer;
  api.ClearAbortPending = &ClearAbortPending;
  api.ClearHangupErrorPending = &ClearHangupErrorPending;
  api.ClearHangup = &ClearHangup;
  api.Spare = &Spare;
  api.SetHookState = &SetHookState;
  api.GetOwner = &GetOwner;
  api.GetPhraseBuffer = &GetPhraseBuffer;
  api.GetPhraseAuxBuffer = &GetPhraseAuxBuffer;
  api.SetPlaySpeed = &CheckOnly1<kPlaySpeed, int>;
  api.SetPlayVolume = &CheckOnly1<kPlayVolume, int>;
  api.EnableAudioEvents = &CheckOnly1<kAudioEvents, int>;
  api.SetRingsBeforeAnswer = &SetRingsBeforeAnswer;
  api.PollTermEvent = &PollTermEvent;
  api.PrepareTermEvent = &PrepareTermEvent;
  api.Assign = &Assign;
  api.UnAssign = &UnAssign;
  api.SetSVDigits = &CheckOnly1<kSetSVDigits, const char*>;
  api.Hold = &Hold;
  api.Unhold = &Unhold;
  api.Park = &Park;
  api.Unpark = &Unpark;
  api.BlindTransfer = &BlindTransfer;
  api.Forward = &Forward;
  api.Secure = &Secure;
  api.Pickup = &Pickup;
  api.Redirect = &Redirect;
  api.AddConference = &AddConference;
  api.AcceptCall = &AcceptCall;
  api.RejectCall = &RejectCall;
  api.SwapHold = &SwapHold;
  api.Transfer = &Transfer;
  api.GetNumericParameter = &GetNumericParameter;
  api.SetNumericParameter = &SetNumericParameter;
  api.GetHookState = &GetHookState;
  api.ReadAsyncMessage = &ReadAsyncMessage;
  api.GetHandle = &GetHandle;
  ProvideOperations(api);
}

}  // namespace qrvlx::tapi

// Placing calls and dialling: DxTapiMakeCall, Dial, DialWithCPA and the call-progress
// wait.
#include "common/log.h"
#include "tapi/names.h"
#include "tapi/operations.h"
#include "tapi/state.h"
#include "tapi/trace.h"
#include "tapi/waits.h"

namespace qrvlx::tapi {

namespace {

// The states that end a call-progress wait. The bits are distinct, so the sum equals their OR.
constexpr std::uint32_t kCallProgressStates =
    LINECALLSTATE_CONNECTED + LINECALLSTATE_DISCONNECTED + LINECALLSTATE_BUSY + LINECALLSTATE_RINGBACK;
// Duration, in milliseconds, passed to lineGenerateDigits for each DTMF digit.
constexpr std::uint32_t kDtmfDigitMs = 50;

// Call-progress results.
constexpr short kCpaNoResult = 0;
// Result codes written to the caller's result by CallProgressWait.
constexpr short kCpaAnswer = 2;
constexpr short kCpaNoRing = 4;
constexpr short kCpaNoAnswer = 5;
constexpr short kCpaBusy = 6;

Status ChannelBusy(LineOwner* control) {
  return static_cast<Status>(ReportError(control, kErrTapi, "Channel busy"));
}

void MonitorDigits(LineOwner* control) {
  TapiState& t = Tapi();
  // Needs both the monitoring option and a current call; the result is only traced.
  if (!t.MonitorDigits || t.CurrhCall == 0) return;
  const std::int32_t r = lineMonitorDigits(t.CurrhCall, LINEDIGITMODE_DTMF);
  TapiTrace(control, r, "lineMonitorDigits(0x%lx,LINEDIGITMODE_DTMF)", static_cast<unsigned long>(t.CurrhCall));
}

Status DxTapiDialNumber(LineOwner* control, const char* number) {
  // Fails through NeedsCall when there is no call to dial on. A positive lineDial result is a
  // request id, whose reply is awaited.
  if (Status st = NeedsCall(control)) return st;
  TapiState& t = Tapi();
  const std::int32_t r = lineDial(t.CurrhCall, number, 0);
  TapiTrace(control, r, "DxDial:lineDial(0x%lx, %s...)", static_cast<unsigned long>(t.CurrhCall), number);
  if (r < 0)
    return static_cast<Status>(ReportError(control, kErrDialFailed, "Dial of '%s' failed with Error = 0x%lx : '%s'\n",
                                           number, ResultBits(r), TapiErrorName(r).c_str()));
  return WaitForReply(r);
}

Status DxTapiGenerateDigits(LineOwner* control, const char* digits) {
  TapiState& t = Tapi();
  const std::int32_t r = lineGenerateDigits(t.CurrhCall, LINEDIGITMODE_DTMF, digits, kDtmfDigitMs);
  TapiTrace(control, r, "lineGenerateDigits(0x%lx,LINEDIGITMODE_TONE,%s,%ld)", static_cast<unsigned long>(t.hLine),
            digits, static_cast<long>(kDtmfDigitMs));
  if (r < 0)
    return static_cast<Status>(ReportError(control, kErrTapi, "lineGenerateDigits(%s) Error = 0x%lx : '%s'", digits,
                                           ResultBits(r), TapiErrorName(r).c_str()));
  // Returns only after GenerateWait, so the digits have been played or the wait has ended.
  return GenerateWait();
}

// Dialling on the call already up: DTMF once it is connected, else more digits.
Status DialOnCall(LineOwner* control, const char* number) {
  if ((Tapi().SeenStates & LINECALLSTATE_CONNECTED) != 0) return DxTapiGenerateDigits(control, number);
  return DxTapiDialNumber(control, number);
}

}  // namespace

long DxTapiMakeCall(LineOwner* control, const char* number) {
  TapiState& t = Tapi();
  const LINECALLPARAMS* params = CallParams();
  char text[96];
  std::snprintf(text, sizeof text, "BearerMode = 0x%1x, MediaMode = 0x%1x, CallFlags = 0x%1x",
                params != nullptr ? params->dwBearerMode : 0u, params != nullptr ? params->dwMediaMode : 0u,
                params != nullptr ? params->dwCallParamFlags : 0u);
  LogPrintf("CurrCall Params: %s\n", text);
  std::int32_t r = 0;
  if (number != nullptr) {
    // lineMakeCall writes the new handle straight into CurrhCall, and its positive result is the
    // request id awaited below.
    r = lineMakeCall(t.hLine, &t.CurrhCall, number, 0, params);
    TapiTrace(control, r, "lineMakeCall(0x%lx,&hCall,%s,0,NULL)", static_cast<unsigned long>(t.hLine), number);
    if (r < 0)
      return ReportError(control, kErrTapi, "lineMakeCall(%s) Error = 0x%lx : '%s'", number, ResultBits(r),
                         TapiErrorName(r).c_str());
  } else {
    // Dial and DialWithCPA always pass a string, so only other callers reach this branch.
    r = lineMakeCall(t.hLine, &t.CurrhCall, ",", 0, params);
    TapiTrace(control, r, "lineMakeCall(0x%lx,&hCall,NULL,0,NULL)", static_cast<unsigned long>(t.hLine));
    if (r < 0)
      return ReportError(control, kErrTapi, "lineMakeCall(NULL) Error = 0x%lx : '%s'", ResultBits(r),
                         TapiErrorName(r).c_str());
  }
  return WaitForReply(r);
}

bool CallProgressWait(short* result) {
  TapiState& t = Tapi();
  short value = kCpaNoResult;
  // Connected outranks everything, even a timeout. Then come timeout (NoRing), busy, and ringback
  // or disconnect (NoAnswer). Seeing RINGBACK and DISCONNECTED without a timeout gives 5.
  const int timedOut = WaitForCallState(kCallProgressStates);
  const std::uint32_t seen = t.SeenStates;
  if ((seen & LINECALLSTATE_CONNECTED) != 0)
    value = kCpaAnswer;
  else if (timedOut != 0)
    value = kCpaNoRing;
  else if ((seen & LINECALLSTATE_BUSY) != 0)
    value = kCpaBusy;
  else if ((seen & (LINECALLSTATE_RINGBACK | LINECALLSTATE_DISCONNECTED)) != 0)
    value = kCpaNoAnswer;
  if (result != nullptr) *result = value;
  return value == kCpaAnswer;
}

Status Dial(LineOwner* control, int line, const char* dialString) {
  if (Status st = Begin(control, line, "DxTapiDial")) return st;
  TapiState& t = Tapi();
  const char* number = dialString != nullptr ? dialString : "";
  // A request still awaiting its reply makes the channel busy.
  if (t.PendingRequest != -1) return ChannelBusy(control);
  // With a call up, dialling continues on it instead of placing a new call.
  if (t.CurrhCall != 0) return DialOnCall(control, number);
  t.SeenStates = 0;
  const long st = DxTapiMakeCall(control, number);
  if (st == 0) {
    (void)WaitForCallState(kCallProgressStates);
    MonitorDigits(control);
  }
  return static_cast<Status>(st);
}

Status DialWithCPA(LineOwner* control, int line, const char* dialString, short* result, short* reason) {
  if (Status st = Begin(control, line, "DxTapiDialWithCPA")) return st;
  TapiState& t = Tapi();
  const char* number = dialString != nullptr ? dialString : "";
  if (t.PendingRequest != -1) return ChannelBusy(control);
  if (reason != nullptr) *reason = 0;
  if (result != nullptr) *result = 0;
  if (t.CurrhCall != 0) return DialOnCall(control, number);
  t.SeenStates = 0;
  const long st = DxTapiMakeCall(control, number);
  // Digit monitoring starts only once the call is answered.
  if (st == 0 && CallProgressWait(result)) MonitorDigits(control);
  return static_cast<Status>(st);
}

}  // namespace qrvlx::tapi

// LineCallBack: call states, rings, caller identification, digits and replies of the
// open TAPI line.
#include "tapi/callback.h"

#include "audio/sound_card.h"
#include "channels/line_event.h"
#include "channels/scchan.h"
#include "channels/voice_clock.h"
#include "common/log.h"
#include "tapi/names.h"
#include "tapi/state.h"
#include "tapi/trace.h"
#include "tapi/waits.h"

namespace qrvlx::tapi {

namespace {

// True only at owner log level exactly 2; every "Detailed" log line in this file is gated on it,
// while the events it posts are not.
bool Detailed() { return OwnerLogLevel() == 2; }

// The TAPI line a message is for (the callback instance is the device number), or 0
// for one to ignore.
int LineOf(std::uintptr_t instance) {
  const auto device = static_cast<std::intptr_t>(instance);
  if (device == -1) return 0;
  const long line = static_cast<long>(device) + 1;
  return line >= 1 && line <= NrScChannels ? static_cast<int>(line) : 0;
}

// Passes the current Ani, Dnis and CallerName to the owner. With no owner, the strings stay in
// TapiState only.
void HandOverCallerData() {
  TapiState& t = Tapi();
  if (t.Owner != nullptr) t.Owner->SetCallerData(t.Ani, t.Dnis, t.CallerName);
}

void StartMonitoringDigits(HCALL call) {
  TapiState& t = Tapi();
  // Digit monitoring is opt-in. The lineMonitorDigits result is only traced, so a failure here
  // does not stop the connection from being handled.
  if (!t.MonitorDigits) return;
  const std::int32_t r = lineMonitorDigits(call, LINEDIGITMODE_DTMF);
  TapiTrace(t.Owner, r, "OnLineCallState:lineMonitorDigits(0x%lx,LINEDIGITMODE_DMTF)", static_cast<unsigned long>(call));
}

// The conference party slot holding a call, or 0.
int PartyOf(HCALL call) {
  const TapiState& t = Tapi();
  // Slot 0 is the conference call itself, so parties are searched from slot 1. The bound below
  // kMaxConferenceCalls keeps the index inside the array even if ConfCount grows past it.
  for (int i = 1; i <= t.ConfCount && i < kMaxConferenceCalls; ++i)
    if (t.ConfCalls[static_cast<std::size_t>(i)] == call) return i;
  return 0;
}

// The conference call itself or one of the parties being added.
bool InConference(HCALL call) { return call != 0 && (call == Tapi().ConfCalls[0] || PartyOf(call) != 0); }

void OnIdle(HCALL call) {
  TapiState& t = Tapi();
  t.Ani.clear();
  t.Dnis.clear();
  t.CallerName.clear();
  // The cleared strings are handed over too, so the owner does not keep the previous caller's
  // identity after the call ends.
  HandOverCallerData();
  // While a request is awaited its own steps still use the handle.
  if (t.PendingRequest != -1) return;
  // Any of the three remembered handles that name this call are zeroed before it is deallocated,
  // so none of them refers to a freed handle.
  for (HCALL* kept : {&t.hCall, &t.CurrhCall, &t.HeldCall})
    if (*kept == call) *kept = 0;
  (void)lineDeallocateCall(call);
}

void OnOffering(HCALL call, int line) {
  TapiState& t = Tapi();
  // A call offered while a request is outstanding is left alone; hCall keeps its old value.
  if (t.PendingRequest != -1) {
    LogPuts("ERROR -- OFFERING but channel busy\n");
    return;
  }
  (void)DropCall(t.CurrhCall);
  t.hCall = call;
  if (Detailed()) LogPrintf("Offered hCall = 0x%lx on Line = %d\n", static_cast<unsigned long>(call), line);
  const ScChan* record = TapiRecord();
  // Without a channel record, one ring is assumed. RingsBeforeAnswer of -1 means the application
  // wants IncomingCall at the offering itself; a positive count leaves the event to OnRinging.
  const int rings = record != nullptr ? record->RingsBeforeAnswer : 1;
  DebugOutputf("Offered Rings = 0x%x (0x%x)\n", static_cast<unsigned>(rings), static_cast<unsigned>(-1));
  if (rings == -1) {
    if (Detailed()) LogPrintf("IncomingCall on Line = %d\n", line);
    PostEvent(TapiLineRecord(line), kEventIncomingCall, 0, 0, 0, 0);
  }
}

void OnConnected(HCALL call) {
  TapiState& t = Tapi();
  // The zero test stops a connect of handle 0 from matching an empty HeldCall slot.
  if (call == t.HeldCall && call != 0) {
    // The held call taken back (a swap): the call that was current is now the held one.
    t.HeldCall = t.CurrhCall;
  } else if (!InConference(call)) {
    // A plain new call replaces the current one. Conference calls and parties skip this so the
    // earlier legs survive.
    if (t.CurrhCall != 0 && t.CurrhCall != call) (void)DropCall(t.CurrhCall);
  }
  // A party being added to a conference becomes current, and so does the conference
  // call once the switch has joined the party in: the calls before it stay in the
  // conference. (Dropping them here would also start a second request inside the
  // addition's own wait for its reply.)
  if (t.hCall != 0 && t.hCall != call) (void)DropCall(t.hCall);
  // Once connected, a call is tracked only as CurrhCall; hCall holds offered calls still
  // unanswered.
  t.hCall = 0;
  t.CurrhCall = call;
  StartMonitoringDigits(call);
}

void OnDisconnected(HCALL call, int line) {
  TapiState& t = Tapi();
  if (Detailed()) LogPuts("Loop Current Off\n");
  // The held call or a conference party hanging up ends that call alone.
  if (call != 0 && call == t.HeldCall) {
    (void)DropCall(t.HeldCall);
    return;
  }
  if (const int party = PartyOf(call); party != 0) {
    (void)DropCall(t.ConfCalls[static_cast<std::size_t>(party)]);
    return;
  }
  // A mismatch is only logged. The current call, not the reported handle, is the one dropped
  // below.
  if (call != t.CurrhCall)
    LogPrintf("ERROR -- DISCONNETED hCall=0x%lx != CurrhCall=0x%lx\n", static_cast<unsigned long>(call),
              static_cast<unsigned long>(t.CurrhCall));
  // Playback is stopped before the drop so no wave output runs on a call that has ended.
  audio::WaveStop();
  (void)DropCall(t.CurrhCall);
  // With a call still held, the line is in use, so no hangup flags are set and no Hangup event is
  // posted.
  if (t.HeldCall != 0) return;
  if (ScChan* record = TapiRecord()) {
    record->HangupErrorPending.Store(1);
    record->HangupDetected.Store(1);
  }
  PostEvent(TapiLineRecord(line), kEventHangup, 0, 0, 0, 0);
}

void OnLineCallState(HCALL call, std::uintptr_t instance, std::uint32_t state) {
  const int line = LineOf(instance);
  if (line == 0) return;
  // States accumulate as bits until a caller resets SeenStates to 0. That lets a later wait see a
  // state that arrived before it began.
  Tapi().SeenStates |= state;
  switch (state) {
    case LINECALLSTATE_IDLE: OnIdle(call); break;
    case LINECALLSTATE_OFFERING: OnOffering(call, line); break;
    case LINECALLSTATE_CONNECTED: OnConnected(call); break;
    case LINECALLSTATE_DISCONNECTED: OnDisconnected(call, line); break;
    default: break;
  }
}

void OnRinging(std::uintptr_t instance, std::uintptr_t count) {
  const int line = LineOf(instance);
  if (line == 0) return;
  TapiState& t = Tapi();
  std::uint32_t rings = 0;
  // A failed query, or a ring count of -1, is treated as one ring.
  if (lineGetNumRings(t.hLine, 0, &rings) != 0 || rings == static_cast<std::uint32_t>(-1)) rings = 1;
  DebugOutputf("Ringing MaxRings=%d, CurrRings=%ld hCall=0x%lx\n", static_cast<int>(rings), static_cast<long>(count),
               static_cast<unsigned long>(t.hCall));
  const ScChan* record = TapiRecord();
  // A line answering at the offering state (-1) has had its IncomingCall already.
  if (record == nullptr || record->RingsBeforeAnswer <= 0) return;
  // The event fires only on the ring whose count equals the limit exactly. With rings = 3, counts
  // 1 and 2 pass, and count 3 posts IncomingCall. It also needs an offered call still in hCall.
  if (count != rings || t.hCall == 0) return;
  if (Detailed()) LogPuts("Ring On\n");
  PostEvent(TapiLineRecord(line), kEventIncomingCall, 0, 0, 0, 0);
}

std::string Field(const VariableBlock& block, std::uint32_t offset, std::uint32_t size) {
  // An empty field, or one running past the block, yields an empty string.
  if (size == 0 || offset + size > kVariableBlockSize) return {};
  std::string text(block.Text(offset), size);
  // The text is cut at its first NUL. A size of 5 holding "1234" and a NUL yields "1234".
  if (const auto end = text.find('\0'); end != std::string::npos) text.resize(end);
  return text;
}

void OnLineCallInfo(HCALL call, std::uint32_t flags) {
  TapiState& t = Tapi();
  const std::uint32_t wanted = LINECALLINFOSTATE_REASON | LINECALLINFOSTATE_CALLEDID | LINECALLINFOSTATE_CALLERID;
  // Only reason, called-ID and caller-ID changes are worth a lineGetCallInfo query.
  if ((flags & wanted) == 0) return;
  VariableBlock block;
  auto* info = block.As<LINECALLINFO>();
  const std::int32_t r = lineGetCallInfo(call, info);
  TapiTrace(t.Owner, r, "OnLineCallInfo:lineGetCallInfo:(0x%lx)", static_cast<unsigned long>(call));
  DebugOutputf("OnLineCallInfo:lineGetCallInfo: Size=%ld, Needed=%ld, Used=%ld\n", static_cast<long>(info->dwTotalSize),
               static_cast<long>(info->dwNeededSize), static_cast<long>(info->dwUsedSize));
  // The query result is traced and sizes are logged before this check, so a failed fetch still
  // shows what was needed.
  if (r < 0) return;
  if ((flags & LINECALLINFOSTATE_REASON) != 0 && Detailed())
    LogPrintf("OnLineCallInfo:Call Reason = 0x%lx\n", static_cast<unsigned long>(info->dwReason));
  if ((flags & LINECALLINFOSTATE_CALLEDID) != 0) {
    DebugOutputf("CalledID  : size=%ld, offset=0x%lx  flags=0x%lx\n", static_cast<long>(info->dwCalledIDSize),
                 static_cast<unsigned long>(info->dwCalledIDOffset), static_cast<unsigned long>(info->dwCalledIDFlags));
    // A zero-size field leaves the previous value in place rather than clearing it.
    if (info->dwCalledIDSize != 0) {
      t.Dnis = Field(block, info->dwCalledIDOffset, info->dwCalledIDSize);
      if (Detailed()) LogPrintf("CalledID: %s\n", t.Dnis.c_str());
    }
  }
  if ((flags & LINECALLINFOSTATE_CALLERID) != 0) {
    DebugOutputf("CallerID  : size=%ld, offset=0x%lx  flags=0x%lx\n", static_cast<long>(info->dwCallerIDSize),
                 static_cast<unsigned long>(info->dwCallerIDOffset), static_cast<unsigned long>(info->dwCallerIDFlags));
    if (info->dwCallerIDSize != 0) {
      t.Ani = Field(block, info->dwCallerIDOffset, info->dwCallerIDSize);
      if (Detailed()) LogPrintf("CallerID: %s\n", t.Ani.c_str());
    }
    if (info->dwCallerIDNameSize != 0) {
      t.CallerName = Field(block, info->dwCallerIDNameOffset, info->dwCallerIDNameSize);
      if (Detailed()) LogPrintf("CallerIDName: %s\n", t.CallerName.c_str());
    }
  }
  // Called even when only the reason changed, so the owner always gets the latest identity.
  HandOverCallerData();
}

void OnDigit(std::uintptr_t param1) {
  TapiState& t = Tapi();
  // The digit character is the low byte of param1.
  const char digit = static_cast<char>(param1 & 0xFF);
  // The time is stamped even for a digit that overflows. GetDigits' silence limit measures from
  // this stamp.
  t.LastDigitMs = VoiceNowMs();
  if (t.DigitBuffer.size() >= kMaxBufferedDigits) {
    LogPrintf("*ERROR* Device %ld Digit buffer overflow (digit=%c)\n", static_cast<long>(t.Device), digit);
    return;
  }
  t.DigitBuffer += digit;
  // A stop digit ends any playback at once; the digit itself stays buffered.
  if (t.StopDigits.find(digit) != std::string::npos) audio::WaveStop();
}

void OnReply(std::uintptr_t param1, std::uintptr_t param2) {
  TapiState& t = Tapi();
  const auto id = static_cast<std::int32_t>(param1);
  const auto result = static_cast<std::int32_t>(param2);
  if (result != 0) LogPrintf("TAPI REPLY Error Message: %s\n", TapiErrorName(result).c_str());
  // -1 marks that no request is outstanding. That is the value OnIdle, OnOffering and the dial
  // entry points test.
  if (id == t.PendingRequest) {
    t.ReplyResult = result;
    t.PendingRequest = -1;
    return;
  }
  // An unmatched reply leaves ReplyResult and PendingRequest untouched.
  LogPrintf("Warning: Unexpected TAPI reply message Id=0x%x expecting 0x%x\n", static_cast<unsigned>(id),
            static_cast<unsigned>(t.PendingRequest));
}

}  // namespace

void LineCallBack(std::uint32_t hDevice, std::uint32_t dwMsg, std::uintptr_t dwCallbackInstance,
                  std::uintptr_t dwParam1, std::uintptr_t dwParam2, std::uintptr_t dwParam3) {
  if (Detailed())
    LogPrintf("%s\n", MessageLogLine(hDevice, dwMsg, dwCallbackInstance, dwParam1, dwParam2, dwParam3).c_str());
  switch (dwMsg) {
    // For call messages, hDevice carries the call handle.
    case LINE_CALLSTATE: OnLineCallState(hDevice, dwCallbackInstance, static_cast<std::uint32_t>(dwParam1)); break;
    case LINE_LINEDEVSTATE:
      // For a ringing device state, the ring count arrives in dwParam3.
      if (dwParam1 == LINEDEVSTATE_RINGING) OnRinging(dwCallbackInstance, dwParam3);
      break;
    case LINE_CALLINFO: OnLineCallInfo(hDevice, static_cast<std::uint32_t>(dwParam1)); break;
    case LINE_MONITORDIGITS: OnDigit(dwParam1); break;
    case LINE_REPLY: OnReply(dwParam1, dwParam2); break;
    // Any LINE_GENERATE clears GeneratePending, whatever its termination reason.
    case LINE_GENERATE: Tapi().GeneratePending = false; break;
    default: break;
  }
}

}  // namespace qrvlx::tapi

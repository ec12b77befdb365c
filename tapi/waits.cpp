// WaitForReply, WaitForCallState, DropCall, GenerateWait and PumpWait.
#include "tapi/waits.h"

#include <algorithm>
#include <chrono>

#include "channels/scchan.h"
#include "channels/voice_clock.h"
#include "common/log.h"
#include "platform/window/window.h"
#include "tapi/names.h"
#include "tapi/state.h"
#include "tapi/trace.h"

namespace qrvlx::tapi {

namespace {

// The line clock may run faster than real time: look at it again at least this often.
constexpr long long kClockSliceMs = 20;
// The longest PumpWait in tenths, which is one hour.
constexpr long kMaxPumpTenths = 36000;

const char* TrueFalse(bool b) { return b ? "TRUE" : "FALSE"; }

}  // namespace

// Waits for one window message and dispatches it, which lets TAPI's callbacks run on this thread.
// Returns true when the deadline passes first; a negative deadline never expires. Returns false on
// WM_QUIT.
bool DispatchOneMessage(long long deadlineMs) {
  platform::MSG msg;
  // Sleeps in slices of at most 20 ms against the line clock. For example, 50 ms left waits 20,
  // 20, then 10.
  while (!platform::PeekMessage(&msg, 0, 0, 0, platform::PM_REMOVE)) {
    long long wait = kClockSliceMs;
    if (deadlineMs >= 0) {
      const long long left = deadlineMs - VoiceNowMs();
      if (left <= 0) return true;
      wait = std::min(left, kClockSliceMs);
    }
    (void)platform::WaitMessageFor(std::chrono::milliseconds(wait));
  }
  if (msg.message == platform::WM_QUIT) {
    // Posted again so the outer message loop still sees the quit.
    platform::PostQuitMessage(static_cast<int>(msg.wParam));
    return false;
  }
  platform::TranslateMessage(&msg);
  platform::DispatchMessage(&msg);
  return true;
}

// Allows one awaited request at a time. Returns 0 when the stored reply result is 0, and otherwise
// kErrTapi with the request id and error name.
Status WaitForReply(std::int32_t requestId) {
  TapiState& t = Tapi();
  // The request already awaited stays awaited: its reply still belongs to its wait.
  if (t.PendingRequest != -1) return static_cast<Status>(ReportError(t.Owner, kErrTapi, "Channel busy"));
  // While shutting down, the wait succeeds without looking for a reply.
  if (t.Exiting) return 0;
  t.ReplyResult = 0;
  // The loop ends once code outside this function sets PendingRequest back to -1, with ReplyResult
  // holding the outcome.
  t.PendingRequest = requestId;
  const long long deadline = VoiceNowMs() + kReplyLimitMs;
  while (t.PendingRequest != -1 && !t.Exiting) {
    const bool running = DispatchOneMessage(deadline);
    // A reply or exit that arrived with the last message wins over the deadline.
    if (t.PendingRequest == -1 || t.Exiting) break;
    if (VoiceNowMs() >= deadline) {
      // The slot is freed on timeout and abort, so the next request can be awaited.
      t.PendingRequest = -1;
      return static_cast<Status>(
          ReportError(t.Owner, kErrTapi, "A time out occurred waiting for TAPI to respond."));
    }
    if (t.Abort || !running) {
      t.PendingRequest = -1;
      return static_cast<Status>(
          ReportError(t.Owner, kErrTapi, "An abort was requested while waiting for TAPI to respond."));
    }
  }
  if (t.ReplyResult == 0) return 0;
  return static_cast<Status>(ReportError(t.Owner, kErrTapi, "Operation failed: id=0x%x Error = 0x%lx : '%s'",
                                         static_cast<unsigned>(requestId), ResultBits(t.ReplyResult),
                                         TapiErrorName(t.ReplyResult).c_str()));
}

// Returns 1 only when the deadline passes with no bit of mask seen. Abort, exit or WM_QUIT end the
// wait with 0 even when no state matched.
int WaitForCallState(std::uint32_t mask) {
  TapiState& t = Tapi();
  DebugOutputf("Waiting for CallState 0x%lx %s\n", static_cast<unsigned long>(mask), CallStateMaskText(mask).c_str());
  DebugOutputf("    Current CallState 0x%lx %s\n", static_cast<unsigned long>(t.SeenStates),
               CallStateMaskText(t.SeenStates).c_str());
  const long long deadline = VoiceNowMs() + kReplyLimitMs;
  int timedOut = 0;
  // Any one bit of mask ends the wait; for example, mask DIALTONE ends once that bit is in
  // SeenStates.
  while ((t.SeenStates & mask) == 0 && !t.Exiting && !t.Abort) {
    if (!DispatchOneMessage(deadline)) break;
    if ((t.SeenStates & mask) == 0 && VoiceNowMs() >= deadline) {
      timedOut = 1;
      break;
    }
  }
  DebugOutputf("    Current CallState 0x%lx %s\n", static_cast<unsigned long>(t.SeenStates),
               CallStateMaskText(t.SeenStates).c_str());
  DebugOutputf("    bAbort=%s, bExitting=%s\n", TrueFalse(t.Abort), TrueFalse(t.Exiting));
  return timedOut;
}

// A zero handle gives 0. If lineDrop fails at once, its error is returned and the handle is kept.
// Otherwise the reply is awaited, and the call is deallocated and the handle zeroed whatever that
// reply was.
long DropCall(HCALL& call) {
  if (call == 0) return 0;
  TapiState& t = Tapi();
  const std::int32_t id = lineDrop(call, nullptr, 0);
  TapiTrace(t.Owner, id, "lineDrop(0x%lx,NULL,0)", static_cast<unsigned long>(call));
  if (id < 0) return id;
  const Status st = WaitForReply(id);
  const std::int32_t freed = lineDeallocateCall(call);
  TapiTrace(t.Owner, freed, "lineDeallocate(0x%lx)", static_cast<unsigned long>(call));
  call = 0;
  return st;
}

// No deadline applies: the wait lasts until GeneratePending is cleared elsewhere, an abort, exit
// or quit. It returns 0 once started.
Status GenerateWait() {
  TapiState& t = Tapi();
  if (t.GeneratePending) return static_cast<Status>(ReportError(t.Owner, kErrTapi, "Channel busy"));
  t.GeneratePending = true;
  while (t.GeneratePending && !t.Abort && !t.Exiting) {
    if (!DispatchOneMessage(-1)) break;
  }
  t.GeneratePending = false;
  return 0;
}

// Returns true when an abort, a hang-up or WM_QUIT ends the pause early, and false when it runs
// out.
bool PumpWait(LineOwner* control, int line, long tenths) {
  if (tenths > kMaxPumpTenths) return false;
  const ScChan* chan = Chan(line);
  auto ended = [&] {
    return chan != nullptr &&
           (chan->DxApi.TakeAbortPending(control, line) != 0 || chan->DxApi.IsHangupDetected(control, line) != 0);
  };
  // Tenths become line-clock milliseconds, so 15 waits 1500 ms.
  const long long deadline = VoiceNowMs() + tenths * 100;
  while (VoiceNowMs() < deadline) {
    if (ended()) return true;
    if (!DispatchOneMessage(deadline)) return true;
  }
  return false;
}

}  // namespace qrvlx::tapi

// The calls of the simulated ISDN time slots: their states, what the far end does with
// them, and the protocol trace that records every message exchanged.
#include <cstring>

#include "runtimes/dialogic/src/isdn.h"

namespace dlgsim {
namespace {

// The event data of a line device's events: the call reference first, as the
// program's Telephony event reads the first word.
struct EventData {
  std::int32_t crn;
  // For CCEV_DISCONNECTED and CCEV_TASKFAIL this is the cause; CCEV_OFFERED, CCEV_ALERTING and
  // CCEV_CONNECTED carry 0.
  std::int32_t result;
};

// Only the listed codes have names. Code 3, negative codes and any other value read
// UNKNOWN_NUMBER_TYPE. PlaceCall passes -1 when there is no setup block, so its trace shows that
// name.
const char* NumberTypeName(int type) {
  switch (type) {
    case 0: return "EN_BLOC_NUMBER";
    case 1: return "INTL_NUMBER";
    case 2: return "NAT_NUMBER";
    case 4: return "LOC_NUMBER";
    case 5: return "OVERLAP_NUMBER";
    default: return "UNKNOWN_NUMBER_TYPE";
  }
}

// Plan 0 and any plan not listed give the same name, so the trace cannot tell them apart.
const char* NumberPlanName(int plan) {
  switch (plan) {
    case 0: return "UNKNOWN_NUMB_PLAN";
    case 1: return "ISDN_NUMB_PLAN";
    case 2: return "TELEPHONY_NUMB_PLAN";
    case 9: return "PRIVATE_NUMB_PLAN";
    default: return "UNKNOWN_NUMB_PLAN";
  }
}

// A number text of the call-setup block: never read past its field.
std::string Field(const char (&text)[CC_PHONE_FIELD]) { return std::string(text, strnlen(text, sizeof text)); }

// Runs `fn` at `at` while the call is still in the state it was given in.
template <class Fn>
void WhileUnchanged(const IsdnCall& call, SimTime at, Fn fn) {
  // Captures the call reference and generation by value instead of the call itself. At run time
  // the call is looked up again, because it may have been erased meanwhile (ResetIsdn clears the
  // map). Connect, Release and FailTask each bump gen, which cancels `fn`. For example, a placed
  // call with a 2000 ms connect outcome that the far end hangs up at 1500 ms gets gen+1 from
  // Release, so the connect due at 2000 ms is skipped.
  Runtime::Get().At(at, [crn = call.crn, gen = call.gen, fn] {
    auto it = Isdn().calls.find(crn);
    if (it != Isdn().calls.end() && it->second.gen == gen) fn(it->second);
  });
}

void Connect(IsdnCall& call) {
  // A new generation cancels every timer still pending for this call, such as a second connect or
  // a scheduled release.
  ++call.gen;
  call.state = CallState::kConnected;
  call.line->state = FarState::kConnected;
  call.line->offhook = true;
  TraceMessage(call, "<-", "CONNECT", "");
  // Inside a timer, Now() reads the timer's due time, so the event is stamped with the scheduled
  // moment rather than when the machine ran it.
  PostCallEvent(call, CCEV_CONNECTED, 0, Runtime::Get().Now());
}

void Release(IsdnCall& call, int cause) {
  ++call.gen;
  call.state = CallState::kDisconnected;
  call.line->state = FarState::kIdle;
  call.line->offhook = false;
  // operator[] creates the far-end entry if the line has none; IsdnStatusWords reports this cause.
  Isdn().far[call.line].last_cause = cause;
  TraceMessage(call, "<-", "DISCONNECT", "cause=" + std::to_string(cause));
  PostCallEvent(call, CCEV_DISCONNECTED, cause, Runtime::Get().Now());
}

// The network refuses the call before it starts: the request fails as a task.
void FailTask(IsdnCall& call, int cause) {
  ++call.gen;
  call.state = CallState::kDisconnected;
  call.line->state = FarState::kIdle;
  Isdn().far[call.line].last_cause = cause;
  // A refusal before the call starts is traced as RELEASE COMPLETE and reaches the program as a
  // task failure, not as a disconnect.
  TraceMessage(call, "<-", "RELEASE COMPLETE", "cause=" + std::to_string(cause));
  PostCallEvent(call, CCEV_TASKFAIL, cause, Runtime::Get().Now());
}

}  // namespace

IsdnState& Isdn() {
  // Allocated once and never deleted, so no destructor runs at exit while the runtime's threads
  // may still use it.
  static IsdnState* state = new IsdnState();  // lives as long as the runtime's threads
  return *state;
}

void ResetIsdn() {
  IsdnState& s = Isdn();
  // next_crn is not reset, so call references keep increasing across resets and a stale timer's
  // reference cannot match a new call.
  s.devs.clear();
  s.calls.clear();
  s.far.clear();
  // After this, TraceMessage writes only to the capture log until a trace stream is set again.
  s.trace.reset();
  s.trace_dev = 0;
}

const char* CallStateName(CallState s) {
  switch (s) {
    case CallState::kOffered: return "offered";
    case CallState::kAccepted: return "accepted";
    case CallState::kPlacing: return "placing";
    case CallState::kAlerting: return "alerting";
    case CallState::kConnected: return "connected";
    case CallState::kDisconnected: return "disconnected";
    // kDropped and any value outside the enum both read "dropped".
    default: return "dropped";
  }
}

// Board mode 0 is what LoadBoards gives a [DTI] section with mode=ISDN. T1 and E1 boards get
// DTMD_T1 or DTMD_E1 instead.
bool IsIsdnLine(const Line* line) { return line != nullptr && line->dti && line->chan->board->mode == 0; }

// Linear scan that returns the first call on the line. Calls that have ended but are still in the
// map count too, which is why callers check the state.
IsdnCall* CallOnLine(const Line* line) {
  for (auto& [crn, call] : Isdn().calls)
    if (call.line == line) return &call;
  return nullptr;
}

void TraceMessage(const IsdnCall& call, const char* direction, const char* message, const std::string& detail) {
  // The capture log gets every message, whether or not a trace file is open.
  CaptureLog(call.line, std::string("isdn ") + message + (detail.empty() ? "" : " " + detail));
  std::FILE* f = Isdn().trace.get();
  if (f == nullptr) return;
  const SimTime now = Runtime::Get().Now();
  // Now is in microseconds: seconds, then milliseconds. For example, now = 12'345'678 prints
  // "12.345".
  std::fprintf(f, "%9lld.%03lld %-10s crn=0x%lx %s %s%s%s\n", static_cast<long long>(now / 1'000'000),
               static_cast<long long>(now / 1000 % 1000), call.line->chan->name.c_str(),
               static_cast<unsigned long>(call.crn), direction, message, detail.empty() ? "" : " ", detail.c_str());
  // Flushed after every line so the trace is complete even if the process ends abruptly.
  std::fflush(f);
}

void PostCallEvent(const IsdnCall& call, long type, int result, SimTime at) {
  // The call reference is narrowed to 32 bits to fit the event's first word.
  const EventData data{static_cast<std::int32_t>(call.crn), result};
  // Post copies the bytes, so passing this stack object's address is enough.
  Runtime::Get().Post(call.linedev, type, &data, sizeof data, at);
}

void OfferCall(Line* line, const std::string& ani, const std::string& dnis) {
  IsdnState& s = Isdn();
  // A time slot carries at most one call; a second SETUP is only logged.
  if (CallOnLine(line) != nullptr) {
    CaptureLog(line, "isdn SETUP refused: the time slot has a call");
    return;
  }
  int linedev = 0;
  // If several handles on the line wait for calls, the last one found wins. Dev() skips handles
  // whose device was closed.
  for (const auto& [handle, dev] : s.devs)
    if (dev.line == line && dev.waiting && Runtime::Get().Dev(handle) != nullptr) linedev = handle;
  if (linedev == 0) {
    CaptureLog(line, "isdn SETUP refused: no line device waits for calls");
    return;
  }
  IsdnCall call;
  // Call references come from a counter that only grows, so they are never reused.
  call.crn = s.next_crn++;
  call.linedev = linedev;
  call.line = line;
  call.ani = ani;
  call.dnis = dnis;
  // From here on, trace and event use the copy held in the map rather than the local one.
  IsdnCall& stored = s.calls[call.crn] = call;
  line->state = FarState::kRinging;
  TraceMessage(stored, "<-", "SETUP", "called=" + dnis + " calling=" + ani);
  PostCallEvent(stored, CCEV_OFFERED, 0, Runtime::Get().Now());
}

void FarEndHangUp(Line* line, int cause) {
  IsdnCall* call = CallOnLine(line);
  // Hanging up an idle slot or a call that has already ended just returns the far end to idle,
  // with no event to the program.
  if (call == nullptr || call->state == CallState::kDisconnected || call->state == CallState::kDropped) {
    line->state = FarState::kIdle;
    return;
  }
  Release(*call, cause);
}

void FarEndAnswers(Line* line) {
  IsdnCall* call = CallOnLine(line);
  // Only a call the board placed and that has not yet connected can be answered; ANSWER on an
  // incoming or connected call does nothing.
  if (call != nullptr && call->outgoing && (call->state == CallState::kPlacing || call->state == CallState::kAlerting))
    Connect(*call);
}

void PlaceCall(IsdnCall& call, const MAKECALL_BLK* block) {
  // operator[] creates the line's far-end record on the first call placed on it.
  IsdnFarEnd& far = Isdn().far[call.line];
  far.called = call.dnis;
  // Without a setup block the numbers are empty and type and plan are -1, which IsdnStatusWords
  // shows as "none".
  far.calling = block != nullptr ? Field(block->origination_phone_number) : std::string();
  far.called_sub = block != nullptr ? Field(block->destination_sub_phone_number) : std::string();
  far.number_type = block != nullptr ? block->destination_number_type : -1;
  far.number_plan = block != nullptr ? block->destination_number_plan : -1;
  call.ani = far.calling;
  call.line->dialled = call.dnis;
  call.line->state = FarState::kRinging;
  TraceMessage(call, "->", "SETUP",
               "called=" + far.called + " type=" + NumberTypeName(far.number_type) + " plan=" +
                   NumberPlanName(far.number_plan) + " calling=" + far.calling);
  // A one-shot outcome beats the standing one. It is cleared on every call placed, whether or not
  // it was the one used.
  std::optional<IsdnOutcome> outcome = far.next_outcome ? far.next_outcome : far.standing_outcome;
  far.next_outcome.reset();
  // With no outcome or "never", the call stays in placing until a far-end command answers or hangs
  // up.
  if (!outcome || outcome->kind == IsdnOutcome::kNever) return;
  const SimTime now = Runtime::Get().Now();
  if (outcome->kind == IsdnOutcome::kConnected) {
    // Alerting keeps the call's generation: the connect that follows still comes.
    WhileUnchanged(call, now + outcome->delay / 2, [](IsdnCall& c) {
      c.state = CallState::kAlerting;
      TraceMessage(c, "<-", "ALERTING", "");
      PostCallEvent(c, CCEV_ALERTING, 0, Runtime::Get().Now());
    });
    WhileUnchanged(call, now + outcome->delay, [](IsdnCall& c) { Connect(c); });
    return;
  }
  if (outcome->kind == IsdnOutcome::kFail) {
    WhileUnchanged(call, now + outcome->delay, [cause = outcome->cause](IsdnCall& c) { FailTask(c, cause); });
    return;
  }
  // The remaining kind, kRelease (busy, noanswer or an explicit cause), disconnects the call with
  // its cause after the delay.
  WhileUnchanged(call, now + outcome->delay, [cause = outcome->cause](IsdnCall& c) { Release(c, cause); });
}

std::string IsdnStatusWords(const Line* line) {
  const IsdnState& s = Isdn();
  const IsdnCall* call = CallOnLine(line);
  auto it = s.far.find(line);
  // find and a copy, not operator[], so asking for status creates no far-end entry; a line never
  // used shows empty numbers and cause 0.
  const IsdnFarEnd far = it != s.far.end() ? it->second : IsdnFarEnd{};
  std::string out = " call=";
  // "idle" means no call in the map at all; an ended call still there reads disconnected or
  // dropped.
  out += call != nullptr ? CallStateName(call->state) : "idle";
  out += " called=" + far.called + " calledsub=" + far.called_sub + " calling=" + far.calling;
  out += std::string(" type=") + (far.number_type >= 0 ? NumberTypeName(far.number_type) : "none");
  out += std::string(" plan=") + (far.number_plan >= 0 ? NumberPlanName(far.number_plan) : "none");
  out += " cause=" + std::to_string(far.last_cause);
  out += std::string(" accept=") + (far.accept_unsupported ? "unsupported" : "supported");
  return out;
}

}  // namespace dlgsim

// The ISDN family's exported functions (cc_*): line devices, calls, causes, parameters
// and the protocol trace.
#include <cerrno>
#include <cstring>

#include "runtimes/dialogic/src/api.h"
#include "runtimes/dialogic/src/isdn.h"
#include "runtimes/dialogic/src/parm_store.h"

using namespace dlgsim;

namespace {

struct Cause {
  int value;
  const char* text;
};

// Texts for CauseText, found by value; a cause not listed has no text.
constexpr Cause kCauses[] = {
    {0, "No error"},
    {1, "Unallocated number"},
    {CC_CAUSE_NORMAL_CLEARING, "Normal clearing"},
    {CC_CAUSE_USER_BUSY, "User busy"},
    {CC_CAUSE_NO_USER_RESPONDING, "No user responding"},
    {19, "No answer from user"},
    {CC_CAUSE_CALL_REJECTED, "Call rejected"},
    {31, "Normal, unspecified"},
    {34, "No circuit available"},
    {41, "Temporary failure"},
    {CC_CAUSE_NOT_SUPPORTED, "Request not supported by the protocol"},
    {CC_CAUSE_BAD_STATE, "Call not in a state for the request"},
    {CC_CAUSE_BAD_CALL, "Invalid call reference"},
    {CC_CAUSE_BAD_PARAMETER, "Invalid parameter"},
};

// nullptr for an unlisted cause: FailWith substitutes "Unknown cause", and cc_ResultMsg fails.
const char* CauseText(int value) {
  for (const Cause& c : kCauses)
    if (c.value == value) return c.text;
  return nullptr;
}

// Records a failure of a line device: its cause, and the device's last error for
// ATDV_LASTERR and ATDV_ERRMSGP. Returns -1 for the caller to return.
int FailWith(Call& c, int linedev, int cause) {
  // The cause goes to two places: the line device, which cc_CauseValue reads, and the runtime
  // device's last error. Either may be missing, and the other is still updated.
  if (auto it = Isdn().devs.find(linedev); it != Isdn().devs.end()) it->second.cause = cause;
  if (Device* d = c.Dev(linedev)) {
    d->lasterr = cause;
    const char* text = CauseText(cause);
    d->errmsg = text != nullptr ? text : "Unknown cause";
  }
  return -1;
}

int Ok(Call& c, int linedev) {
  if (auto it = Isdn().devs.find(linedev); it != Isdn().devs.end()) it->second.cause = 0;
  if (Device* d = c.Dev(linedev)) {
    d->lasterr = 0;
    d->errmsg = "No Error";
  }
  return 0;
}

// A handle counts only when it has both an ISDN record and an open runtime device.
IsdnLineDev* LineDev(Call& c, long handle) {
  auto it = Isdn().devs.find(static_cast<int>(handle));
  if (it == Isdn().devs.end() || c.Dev(static_cast<int>(handle)) == nullptr) return nullptr;
  return &it->second;
}

IsdnCall* FindCall(CRN crn) {
  auto it = Isdn().calls.find(crn);
  return it == Isdn().calls.end() ? nullptr : &it->second;
}

// Copies a number for the program, cut to CC_NUMBER_BUFFER bytes with the zero.
void CopyNumber(const std::string& number, char* out) {
  // The caller's buffer must hold CC_NUMBER_BUFFER bytes; a longer number keeps its first
  // CC_NUMBER_BUFFER - 1 characters plus the zero.
  const std::size_t n = std::min(number.size(), static_cast<std::size_t>(CC_NUMBER_BUFFER - 1));
  std::memcpy(out, number.data(), n);
  out[n] = '\0';
}

void ForgetCallsOf(int linedev) {
  // Each call of the device is erased after its time slot is set idle and on-hook. The entry is
  // const, but line is a pointer, so the line itself can still be changed.
  std::erase_if(Isdn().calls, [linedev](const auto& entry) {
    if (entry.second.linedev != linedev) return false;
    entry.second.line->state = FarState::kIdle;
    entry.second.line->offhook = false;
    return true;
  });
}

// Reads word `index` of a line device's event data. The data must be the event this
// thread is handling: any other pointer may be shorter than the runtime's layout.
bool EventWord(const void* event_datap, std::size_t index, std::int32_t* out) {
  // Fails when there is no current event, when the pointer is not that event's own data, or when
  // the data is too short for the word.
  if (event_datap == nullptr || !have_current_event || event_datap != current_event.data.data() ||
      current_event.data.size() < (index + 1) * sizeof(std::int32_t))
    return false;
  std::memcpy(out, current_event.data.data() + index * sizeof(std::int32_t), sizeof *out);
  return true;
}

void StopTrace() {
  Isdn().trace.reset();
  Isdn().trace_dev = 0;
}

}  // namespace

DLGSIM_API int cc_Open(LINEDEV* linedevp, const char* devicename, int) {
  Call c;
  if (linedevp == nullptr || devicename == nullptr) {
    errno = EINVAL;
    return -1;
  }
  IsdnLineDev dev;
  // A board qualifies only if it has dti set and mode 0. Such a device has no time slot, so it
  // serves parameters and tracing only.
  if (Board* b = c.rt.FindBoard(devicename); b != nullptr && b->dti && b->mode == 0) {
    dev.board = b;
  } else if (Chan* ch = c.rt.FindChan(devicename); ch != nullptr && IsIsdnLine(ch->line.get())) {
    dev.line = ch->line.get();
    dev.board = ch->board;
  } else {
    errno = ENOENT;  // no such device, or not on a board running an ISDN protocol
    return -1;
  }
  // The runtime device is opened only after the name is checked, and no ISDN record is made when
  // opening fails.
  const int handle = c.rt.Open(devicename, true);
  if (handle < 0) return -1;
  Isdn().devs[handle] = dev;
  *linedevp = handle;
  return 0;
}

DLGSIM_API int cc_Close(LINEDEV linedev) {
  Call c;
  if (LineDev(c, linedev) == nullptr) return -1;
  const int handle = static_cast<int>(linedev);
  // The device's calls and, if it runs the trace, the trace go first. The ISDN record is then
  // erased before the runtime device is closed.
  ForgetCallsOf(handle);
  if (Isdn().trace_dev == handle) StopTrace();
  Isdn().devs.erase(handle);
  return c.rt.Close(handle) ? 0 : -1;
}

DLGSIM_API int cc_WaitCall(LINEDEV linedev, CRN* crnp, void*, int, unsigned long) {
  Call c;
  IsdnLineDev* dev = LineDev(c, linedev);
  if (dev == nullptr || dev->line == nullptr) return FailWith(c, static_cast<int>(linedev), CC_CAUSE_BAD_PARAMETER);
  dev->waiting = true;
  // No call is returned here; offered calls are reported later because waiting is now set.
  if (crnp != nullptr) *crnp = 0;
  return Ok(c, static_cast<int>(linedev));
}

DLGSIM_API int cc_Restart(LINEDEV linedev, unsigned long) {
  Call c;
  IsdnLineDev* dev = LineDev(c, linedev);
  if (dev == nullptr || dev->line == nullptr) return FailWith(c, static_cast<int>(linedev), CC_CAUSE_BAD_PARAMETER);
  // The trace records the restart against the time slot's call, if it has one, before that call is
  // forgotten.
  if (IsdnCall* call = CallOnLine(dev->line)) TraceMessage(*call, "->", "RESTART", "");
  ForgetCallsOf(static_cast<int>(linedev));
  dev->waiting = false;
  return Ok(c, static_cast<int>(linedev));
}

DLGSIM_API int cc_MakeCall(LINEDEV linedev, CRN* crnp, const char* numberstr, MAKECALL_BLK* makecallp, int,
                           unsigned long mode) {
  Call c;
  const int handle = static_cast<int>(linedev);
  IsdnLineDev* dev = LineDev(c, linedev);
  if (dev == nullptr || dev->line == nullptr || crnp == nullptr || numberstr == nullptr)
    return FailWith(c, handle, CC_CAUSE_BAD_PARAMETER);
  if (mode != EV_ASYNC) return FailWith(c, handle, CC_CAUSE_NOT_SUPPORTED);
  // One call per time slot: placing a call while one exists fails with a bad-state cause.
  if (CallOnLine(dev->line) != nullptr) return FailWith(c, handle, CC_CAUSE_BAD_STATE);
  IsdnCall call;
  // Call references count up from 0x8001 and are never reused within the state.
  call.crn = Isdn().next_crn++;
  call.linedev = handle;
  call.line = dev->line;
  call.outgoing = true;
  call.state = CallState::kPlacing;
  call.dnis.assign(numberstr, strnlen(numberstr, CC_NUMBER_BUFFER - 1));
  // std::map keeps element addresses stable, so PlaceCall can hold on to the stored call after
  // later insertions.
  IsdnCall& stored = Isdn().calls[call.crn] = call;
  *crnp = stored.crn;
  PlaceCall(stored, makecallp);
  return Ok(c, handle);
}

DLGSIM_API int cc_AcceptCall(CRN crn, int, unsigned long) {
  Call c;
  IsdnCall* call = FindCall(crn);
  if (call == nullptr) return -1;
  // The protocol's refusal is checked before the call's state. Indexing far creates a default
  // far-end entry, so accepting is allowed when no choice was set.
  if (Isdn().far[call->line].accept_unsupported) return FailWith(c, call->linedev, CC_CAUSE_NOT_SUPPORTED);
  if (call->state != CallState::kOffered) return FailWith(c, call->linedev, CC_CAUSE_BAD_STATE);
  call->state = CallState::kAccepted;
  TraceMessage(*call, "->", "ALERTING", "");
  PostCallEvent(*call, CCEV_ACCEPT, 0, c.rt.Now());
  return Ok(c, call->linedev);
}

DLGSIM_API int cc_AnswerCall(CRN crn, int, unsigned long) {
  Call c;
  IsdnCall* call = FindCall(crn);
  if (call == nullptr) return -1;
  if (call->state != CallState::kOffered && call->state != CallState::kAccepted)
    return FailWith(c, call->linedev, CC_CAUSE_BAD_STATE);
  // Bumping gen cancels timers pending on the call, such as an outcome the far end was to deliver.
  ++call->gen;
  call->state = CallState::kConnected;
  call->line->state = FarState::kConnected;
  call->line->offhook = true;
  TraceMessage(*call, "->", "CONNECT", "");
  PostCallEvent(*call, CCEV_ANSWERED, 0, c.rt.Now());
  return Ok(c, call->linedev);
}

DLGSIM_API int cc_DropCall(CRN crn, int cause, unsigned long mode) {
  Call c;
  IsdnCall* call = FindCall(crn);
  if (call == nullptr) return -1;
  // A call can be dropped only once; a later drop fails with a bad-state cause.
  if (call->state == CallState::kDropped) return FailWith(c, call->linedev, CC_CAUSE_BAD_STATE);
  // When the far end had already disconnected, it gets no further messages and its line state is
  // left as is.
  if (call->state != CallState::kDisconnected) {
    // The far end had not cleared the call: it now hears the cause.
    Isdn().far[call->line].last_cause = cause;
    call->line->state = FarState::kIdle;
    call->line->offhook = false;
    TraceMessage(*call, "->", "DISCONNECT", "cause=" + std::to_string(cause));
    TraceMessage(*call, "<-", "RELEASE", "");
  }
  ++call->gen;
  call->state = CallState::kDropped;
  // A synchronous drop completes at once with no CCEV_DROPCALL event.
  if (mode == EV_ASYNC) PostCallEvent(*call, CCEV_DROPCALL, 0, c.rt.Now());
  return Ok(c, call->linedev);
}

DLGSIM_API int cc_ReleaseCall(CRN crn) {
  Call c;
  IsdnCall* call = FindCall(crn);
  if (call == nullptr) return -1;
  const int linedev = call->linedev;
  // When the far end cleared the call, the release carries its last cause; otherwise the trace
  // shows a plain RELEASE COMPLETE.
  if (call->state == CallState::kDisconnected)
    TraceMessage(*call, "->", "RELEASE", "cause=" + std::to_string(Isdn().far[call->line].last_cause));
  else
    TraceMessage(*call, "->", "RELEASE COMPLETE", "");
  // A dropped or disconnected call's line was already put back; any other state frees it here.
  if (call->state != CallState::kDropped && call->state != CallState::kDisconnected) {
    call->line->state = FarState::kIdle;
    call->line->offhook = false;
  }
  // The erase destroys the call, which is why linedev was copied out first.
  Isdn().calls.erase(crn);
  return Ok(c, linedev);
}

DLGSIM_API int cc_GetANI(CRN crn, char* ani_buf) {
  Call c;
  IsdnCall* call = FindCall(crn);
  if (call == nullptr || ani_buf == nullptr) return -1;
  CopyNumber(call->ani, ani_buf);
  return 0;
}

DLGSIM_API int cc_GetDNIS(CRN crn, char* dnis_buf) {
  Call c;
  IsdnCall* call = FindCall(crn);
  if (call == nullptr || dnis_buf == nullptr) return -1;
  CopyNumber(call->dnis, dnis_buf);
  return 0;
}

DLGSIM_API int cc_GetParm(LINEDEV linedev, int parm_id, long* valuep) {
  Call c;
  IsdnLineDev* dev = LineDev(c, linedev);
  if (dev == nullptr || valuep == nullptr) return FailWith(c, static_cast<int>(linedev), CC_CAUSE_BAD_PARAMETER);
  *valuep = ParamValue(IsdnParams(*dev), static_cast<unsigned long>(parm_id));
  return Ok(c, static_cast<int>(linedev));
}

DLGSIM_API int cc_SetParm(LINEDEV linedev, int parm_id, CC_PARM value) {
  Call c;
  IsdnLineDev* dev = LineDev(c, linedev);
  if (dev == nullptr) return FailWith(c, static_cast<int>(linedev), CC_CAUSE_BAD_PARAMETER);
  // Only the value's integer member is stored; the store holds longs.
  IsdnParams(*dev)[static_cast<unsigned long>(parm_id)] = value.intvalue;
  return Ok(c, static_cast<int>(linedev));
}

DLGSIM_API int cc_StartTrace(LINEDEV linedev, const char* filename) {
  Call c;
  if (LineDev(c, linedev) == nullptr || filename == nullptr)
    return FailWith(c, static_cast<int>(linedev), CC_CAUSE_BAD_PARAMETER);
  // The trace file is opened for appending. It replaces any running trace, whichever device owns
  // it, and resetting the pointer closes the old file.
  std::FILE* f = std::fopen(filename, "a");
  if (f == nullptr) return FailWith(c, static_cast<int>(linedev), CC_CAUSE_BAD_PARAMETER);
  Isdn().trace.reset(f);
  Isdn().trace_dev = static_cast<int>(linedev);
  std::fprintf(f, "ISDN protocol trace started on %s\n", c.Dev(static_cast<int>(linedev))->name.c_str());
  std::fflush(f);
  return Ok(c, static_cast<int>(linedev));
}

DLGSIM_API int cc_StopTrace(LINEDEV linedev) {
  Call c;
  // Only the device that runs the trace can stop it; any other device fails with a bad-state
  // cause.
  if (LineDev(c, linedev) == nullptr || Isdn().trace_dev != static_cast<int>(linedev))
    return FailWith(c, static_cast<int>(linedev), CC_CAUSE_BAD_STATE);
  StopTrace();
  return Ok(c, static_cast<int>(linedev));
}

DLGSIM_API int cc_GetCRN(CRN* crnp, void* event_datap) {
  std::int32_t crn = 0;
  // The reference is word 0 of the current event; a zero there means the event has no call, which
  // fails too.
  if (crnp == nullptr || !EventWord(event_datap, 0, &crn) || crn == 0) return -1;
  *crnp = crn;
  return 0;
}

DLGSIM_API int cc_CRN2LineDev(CRN crn, LINEDEV* linedevp) {
  Call c;
  IsdnCall* call = FindCall(crn);
  if (call == nullptr || linedevp == nullptr) return -1;
  *linedevp = call->linedev;
  return 0;
}

DLGSIM_API int cc_CauseValue(LINEDEV linedev) {
  Call c;
  IsdnLineDev* dev = LineDev(c, linedev);
  // -1 for an unknown device. Otherwise the device's last cause, which every successful call
  // resets to 0.
  return dev != nullptr ? dev->cause : -1;
}

// The line device is ignored. msg is set to the table's own static text, and the caller must not
// change it.
DLGSIM_API int cc_ResultMsg(LINEDEV, int result_code, char** msg) {
  if (msg == nullptr) return -1;
  const char* text = CauseText(result_code);
  if (text == nullptr) return -1;
  *msg = const_cast<char*>(text);
  return 0;
}

DLGSIM_API int cc_ResultValue(void* event_datap) {
  std::int32_t result = 0;
  // The result is word 1 of the current event; -1 when the data is not that event or is too short.
  return EventWord(event_datap, 1, &result) ? result : -1;
}

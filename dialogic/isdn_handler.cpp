// The ISDN line device's event handler: offered, answered, connected, dropped and
// disconnected calls turned into the line's call references, terminations and line
// events.
#include <atomic>
#include <ctime>

#include "channels/line_event.h"
#include "channels/line_owner.h"
#include "channels/scchan.h"
#include "channels/term_event.h"
#include "common/log.h"
#include "common/readprof.h"
#include "dialogic/dx_runtime.h"
#include "dialogic/isdn.h"
#include "dialogic/trace_guard.h"

namespace dialogic {

namespace {

// Turns each call-control event from the runtime into a change of the line's call state.
// ISDNEventHandler reads the event's device, type, length, data and result, finds the line whose
// ISDN device matches, and passes the event to Dispatch. Dispatch switches on the type. An offered
// call stores its reference in both hCall and hCallOffered. Drops and disconnects release the
// reference and clear both. Answered, connected and task-failure events end the line's wait
// through SetTermEvent. After dispatch, a line with telephony events on also gets the raw event
// posted, with its first data word, the current call reference and the time.
struct EventName {
  long code;
  const char* name;
};

// EventNameOf scans this table in order. A code listed here but not handled in Dispatch passes
// silently. A code not listed is logged as unknown.
constexpr EventName kEventNames[] = {
    {CCEV_TASKFAIL, "CCEV_TASKFAIL"},         {CCEV_ANSWERED, "CCEV_ANSWERED"},
    {CCEV_ACCEPT, "CCEV_ACCEPT"},             {CCEV_DROPCALL, "CCEV_DROPCALL"},
    {CCEV_RESTART, "CCEV_RESTART"},           {CCEV_CALLINFO, "CCEV_CALLINFO"},
    {CCEV_REQANI, "CCEV_REQANI"},             {CCEV_SETCHANSTATE, "CCEV_SETCHANSTATE"},
    {CCEV_FACILITY_ACK, "CCEV_FACILITY_ACK"}, {CCEV_FACILITY_REJ, "CCEV_FACILITY_REJ"},
    {CCEV_MOREDIGITS, "CCEV_MOREDIGITS"},     {CCEV_SETBILLING, "CCEV_SETBILLING"},
    {CCEV_ALERTING, "CCEV_ALERTING"},         {CCEV_CONNECTED, "CCEV_CONNECTED"},
    {CCEV_ERROR, "CCEV_ERROR"},               {CCEV_OFFERED, "CCEV_OFFERED"},
    {CCEV_DISCONNECTED, "CCEV_DISCONNECTED"}, {CCEV_PROCEEDING, "CCEV_PROCEEDING"},
    {CCEV_PROGRESSING, "CCEV_PROGRESSING"},   {CCEV_USRINFO, "CCEV_USRINFO"},
    {CCEV_FACILITY, "CCEV_FACILITY"},         {CCEV_CONGESTION, "CCEV_CONGESTION"},
    {CCEV_D_CHAN_STATUS, "CCEV_D_CHAN_STATUS"}, {CCEV_NOUSRINFOBUF, "CCEV_NOUSRINFOBUF"},
    {CCEV_NOFACILITYBUF, "CCEV_NOFACILITYBUF"}, {CCEV_BLOCKED, "CCEV_BLOCKED"},
    {CCEV_UNBLOCKED, "CCEV_UNBLOCKED"},       {CCEV_ISDNMSG, "CCEV_ISDNMSG"},
    {CCEV_NOTIFY, "CCEV_NOTIFY"},             {CCEV_L2FRAME, "CCEV_L2FRAME"},
    {CCEV_L2BFFRFULL, "CCEV_L2BFFRFULL"},     {CCEV_L2NOBFFR, "CCEV_L2NOBFFR"},
};

// The first match wins. Returns nullptr for codes outside the table, so callers must check before
// printing.
const char* EventNameOf(long code) {
  for (const EventName& e : kEventNames)
    if (e.code == code) return e.name;
  return nullptr;
}

struct IsdnEvent {
  long dev = 0;
  long type = 0;
  long length = 0;
  void* data = nullptr;
  int result = 0;
  const char* result_text = nullptr;
  int line = 0;
};

// Lines are numbered from 1. The scan stops at the first empty channel slot, so a line after a gap
// is never matched. Returns 0 when nothing matches.
int FindLine(long dev) {
  for (int line = 1; line <= qrvlx::MaxScChannels; ++line) {
    const qrvlx::ScChan* ch = qrvlx::Chan(line);
    if (ch == nullptr) break;
    if (qrvlx::LoadDevice(ch->ISDNDevice) == dev) return line;
  }
  return 0;
}

// Only lines with a defined telephony type and an owner lookup get the texts. The third caller
// field is always passed empty. Passing two empty strings clears the texts.
void SetCallerTexts(int line, const char* ani, const char* dnis) {
  qrvlx::ScChan& ch = *qrvlx::Chan(line);
  if (ch.TelephonyType == qrvlx::kTelephonyUndefined || ch.DxApi.GetOwner == nullptr) return;
  if (qrvlx::LineOwner* owner = ch.DxApi.GetOwner(nullptr, line)) owner->SetCallerData(ani, dnis, "");
}

// Releases the line's current call and forgets both references. A call being placed
// may end before its reference reaches the record: then the event's call is released.
void ReleaseCurrentCall(qrvlx::ScChan& ch, void* event_data) {
  CRN call = qrvlx::LoadDevice(ch.hCall);
  // The stored reference takes precedence. The event data is asked only when none is stored, and a
  // failed lookup leaves 0.
  if (call == 0 && cc_GetCRN(&call, event_data) == -1) call = 0;
  // Both references are cleared whether or not a call was found. The release happens only for a
  // non-zero reference.
  qrvlx::StoreDevice(ch.hCall, 0);
  qrvlx::StoreDevice(ch.hCallOffered, 0);
  if (call != 0) cc_ReleaseCall(call);
}

// A failed automatic accept: the runtime's view of why, in the log.
void LogAcceptFailure(const qrvlx::ScChan& ch, CRN offered) {
  const int device = qrvlx::LoadDevice(ch.ISDNDevice);
  LogPrintf("cc_AcceptCall(0x%x) failed\n", static_cast<unsigned>(offered));
  LogPrintf("cc_AcceptCall()  ATDX_LASTERR(%d)=0x%lx\n", device, ATDV_LASTERR(device));
  LogPrintf("cc_AcceptCall()  ATDX_ERRMSGP(%d)=0x%s\n", device, ATDV_ERRMSGP(device));
  // linedev starts as the line's ISDN device, so the cause is read from that device if
  // cc_CRN2LineDev leaves it unchanged.
  LINEDEV linedev = device;
  cc_CRN2LineDev(offered, &linedev);
  const int cause = cc_CauseValue(linedev);
  char* text = nullptr;
  // A failing call or a null message is logged as <Null>.
  const bool have_text = cc_ResultMsg(linedev, cause, &text) == 0 && text != nullptr;
  LogPrintf("cc_AcceptCall()  cc_CauseValue(%d)=0x%lx\n", static_cast<int>(linedev), static_cast<unsigned long>(cause));
  LogPrintf("cc_AcceptCall()  cc_ResultMsg(%d )='%s'\n", static_cast<int>(linedev), have_text ? text : "<Null>");
  if (cause == CC_CAUSE_NOT_SUPPORTED) LogPrintf("cc_AcceptCall() is not supported by this ISDN Protocol.\n");
}

void Offered(const IsdnEvent& ev) {
  qrvlx::ScChan& ch = *qrvlx::Chan(ev.line);
  CRN offered = 0;
  // When the reference cannot be read, both stored references are cleared and no incoming-call
  // event is posted.
  if (cc_GetCRN(&offered, ev.data) == -1) {
    LogPrintf("ISDN Event OFFERED cc_GertCRN() failed\n");
    qrvlx::StoreDevice(ch.hCall, 0);
    qrvlx::StoreDevice(ch.hCallOffered, 0);
    return;
  }
  // hCallOffered keeps the reference for a later AcceptCall. hCall is the one the drop, disconnect
  // and task-failure paths release.
  qrvlx::StoreDevice(ch.hCallOffered, static_cast<std::int32_t>(offered));
  qrvlx::StoreDevice(ch.hCall, static_cast<std::int32_t>(offered));
  // With auto-accept on, a failed accept stops here: no caller texts are set and no incoming-call
  // event is posted.
  if (g_IsdnAutoAccept && cc_AcceptCall(offered, 0, EV_ASYNC) == -1) {
    LogAcceptFailure(ch, offered);
    return;
  }
  char ani[CC_NUMBER_BUFFER] = {};
  char dnis[CC_NUMBER_BUFFER] = {};
  // A failed lookup leaves an empty string, so the owner still receives both texts.
  if (cc_GetANI(offered, ani) == -1) {
    LogPrintf("ISDN Event GetANI() Failed\n");
    ani[0] = '\0';
  } else {
    DebugOutputf("Quorvl:ISDN Event ANI '%s'\n", ani);
  }
  if (cc_GetDNIS(offered, dnis) == -1) {
    LogPrintf("ISDN Event GetDNIS() Failed\n");
    dnis[0] = '\0';
  } else {
    DebugOutputf("Quorvl:ISDN Event DNIS '%s'\n", dnis);
  }
  SetCallerTexts(ev.line, ani, dnis);
  // Only log level 2 writes the ring line. Other non-zero levels do not.
  if (ch.LogLevel == 2) LogPrintf("Ring On\n");
  qrvlx::PostEvent(ev.line, qrvlx::kEventIncomingCall, 0, 0, 0, 0);
}

void Disconnected(const IsdnEvent& ev) {
  qrvlx::ScChan& ch = *qrvlx::Chan(ev.line);
  // A pending outgoing call ends its wait with the disconnect's result. Otherwise the voice device
  // is stopped and a hangup is posted. In both cases the call is released and the caller texts are
  // cleared.
  const bool placing = std::atomic_ref<std::int32_t>(ch.MakeCallPending).load() != 0;
  if (!placing) {
    // Voice device values 0 and -1 are skipped.
    if (const int voice = qrvlx::LoadDevice(ch.VoiceDevice); voice != 0 && voice != -1) dx_stopch(voice, EV_SYNC);
  }
  ReleaseCurrentCall(ch, ev.data);
  SetCallerTexts(ev.line, "", "");
  if (placing) {
    qrvlx::SetTermEvent(ev.line, CCEV_DISCONNECTED, ev.result);
  } else {
    qrvlx::PostHangup(ev.line);
  }
}

void Dispatch(const IsdnEvent& ev) {
  qrvlx::ScChan& ch = *qrvlx::Chan(ev.line);
  switch (ev.type) {
    case CCEV_TASKFAIL:
      LogPrintf("ISDN Event error 0x%x '%s'\n", static_cast<unsigned>(ev.result),
                ev.result_text != nullptr ? ev.result_text : "");
      // Releases whatever hCall holds, then clears both references and ends the wait with the
      // failure's result code.
      cc_ReleaseCall(qrvlx::LoadDevice(ch.hCall));
      LogPrintf("ISDN Event error cc_ReleaseCall() returns.\n");
      qrvlx::StoreDevice(ch.hCall, 0);
      qrvlx::StoreDevice(ch.hCallOffered, 0);
      qrvlx::SetTermEvent(ev.line, CCEV_TASKFAIL, ev.result);
      LogPrintf("ISDN Event error TerminatingEvent() returns.\n");
      break;
    case CCEV_ANSWERED:
      qrvlx::SetTermEvent(ev.line, CCEV_ANSWERED, ev.result);
      break;
    case CCEV_DROPCALL:
      ReleaseCurrentCall(ch, ev.data);
      // A drop ends the wait with result 0, not with the event's result.
      qrvlx::SetTermEvent(ev.line, CCEV_DROPCALL, 0);
      SetCallerTexts(ev.line, "", "");
      break;
    case CCEV_CONNECTED:
      qrvlx::SetTermEvent(ev.line, CCEV_CONNECTED, 0);
      break;
    case CCEV_OFFERED:
      Offered(ev);
      break;
    case CCEV_DISCONNECTED:
      Disconnected(ev);
      break;
    default:
      // Known events without a case here are not logged. Only codes missing from the name table
      // are.
      if (EventNameOf(ev.type) == nullptr)
        LogPrintf("ISDN Event Unknown! dv=%ld ev=0x%lx ln=%ld\n", ev.dev, ev.type, ev.length);
      break;
  }
}

}  // namespace

// Returns 0 when the event belongs to no line, and 1 once it has been dispatched.
long ISDNEventHandler(unsigned long) {
  const qrvlx::ChannelTableUse use;
  LogSetID('V');
  IsdnEvent ev;
  {
    // These reads run with trace flags off, so nothing is traced before the line is known.
    TraceFlagsOff quiet;
    ev.dev = sr_getevtdev(0);
    ev.type = sr_getevttype(0);
    ev.length = sr_getevtlen(0);
    ev.data = sr_getevtdatap(0);
    ev.result = cc_ResultValue(ev.data);
  }
  char* text = nullptr;
  // result_text is set only when cc_ResultMsg succeeds.
  if (cc_ResultMsg(ev.dev, ev.result, &text) == 0) ev.result_text = text;
  ev.line = FindLine(ev.dev);
  if (ev.line == 0) {
    LogPrintf("@X ISDN Event=0x%lx dev=%ld doesn't match any known Channel device.\n", ev.type, ev.dev);
    LogPrintf("ISDN Event ignored!\n");
    return 0;
  }
  LogSetLine(static_cast<unsigned>(ev.line));
  sr_getevttype(0);  // traced now, with the line, when event descriptions are on
  DebugOutputf("Quorvl:ISDNEventHandler()\n");
  const qrvlx::ScChan& ch = *qrvlx::Chan(ev.line);
  // A log level of 0 silences the per-event lines. Task failures still log their completion.
  const bool log = ch.LogLevel != 0;
  if (log) {
    LogPrintf("ISDN Event line=%d dv=%ld ev=0x%lx ln=%ld ", ev.line, ev.dev, ev.type, ev.length);
    if (ev.result != 0) LogPrintf(" Err=0x%x ", static_cast<unsigned>(ev.result));
    if (ev.result_text != nullptr) LogPrintf(" Err='%s'", ev.result_text);
    LogPrintf("\n");
    if (const char* name = EventNameOf(ev.type)) LogPrintf("ISDNEvent %-13s\n", name);
  }
  Dispatch(ev);
  if (ch.TelephonyEventsEnabled != 0) {
    std::int32_t first_word = 0;
    // first_word stays 0 unless there is data of at least four bytes. For example, an event of
    // length 2 posts 0.
    if (ev.data != nullptr && ev.length >= static_cast<long>(sizeof first_word))
      first_word = *static_cast<const std::int32_t*>(ev.data);
    // hCall is read after Dispatch. A drop or disconnect therefore posts 0, and an offered call
    // posts its new reference.
    qrvlx::PostEvent(ev.line, qrvlx::kEventTelephony, ev.type, first_word, qrvlx::LoadDevice(ch.hCall),
                     static_cast<long>(std::time(nullptr)));
  }
  if (log || ev.type == CCEV_TASKFAIL)
    LogPrintf("ISDN Event line=%d dv=%ld ev=0x%lx ln=%ld processing complete.\n", ev.line, ev.dev, ev.type,
              ev.length);
  return 1;
}

}  // namespace dialogic

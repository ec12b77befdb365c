// Voice, analog and T1/E1 event handlers: the runtime's completions and call-status
// events turned into terminations and line events.
#include "dialogic/handlers.h"

#include <cerrno>
#include <ctime>

#include "channels/file_layer.h"
#include "channels/line_event.h"
#include "channels/scchan.h"
#include "channels/term_event.h"
#include "common/log.h"
#include "common/readprof.h"
#include "config/device_map.h"
#include "dialogic/caller_id.h"
#include "dialogic/cst.h"
#include "dialogic/dx_runtime.h"
#include "dialogic/term_mask.h"
#include "dialogic/trace_guard.h"

namespace dialogic {

namespace {

// Which handler received the event: the voice, the analog (LSI) or the T1/E1 (DTI) device's.
enum class Kind { kVox, kLsi, kDti };

struct EventInfo {
  long dev = 0;
  long type = 0;
  const void* data = nullptr;
  int line = 0;
};

const char* KindName(Kind k) { return k == Kind::kVox ? "VOX" : k == Kind::kLsi ? "LSI" : "DTI"; }

// Either bit marks a T1/E1 event, which FindLine matches against DTIDevice only.
bool IsDtiEvent(long type) { return (type & 0x2000) != 0 || (type & 0x800) != 0; }

int FindLine(long dev, long type) {
  for (int line = 1; line <= qrvlx::MaxScChannels; ++line) {
    const qrvlx::ScChan* ch = qrvlx::Chan(line);
    if (ch == nullptr) break;
    if (IsDtiEvent(type)) {
      if (qrvlx::LoadDevice(ch->DTIDevice) == dev) return line;
    } else if (qrvlx::LoadDevice(ch->LSIDevice) == dev || qrvlx::LoadDevice(ch->VoiceDevice) == dev) {
      return line;
    }
  }
  return 0;
}

// "doesn't match any known Channel device" (no line holds the device) or "doesn't
// match any device" (a line holds it, but not as this handler's device).
void LogIgnored(Kind kind, bool known_line, long type, long dev) {
  if (!known_line) {
    switch (kind) {
      case Kind::kVox:
        LogPrintf("@X VOX Event=0x%lx dev=%ld doesn't match any known Channel device.\n", type, dev);
        break;
      case Kind::kLsi:
        LogPrintf("@X LSIEvent=0x%lx dev=%ld doesn't match any known Channel device.\n", type, dev);
        break;
      case Kind::kDti:
        LogPrintf("@X DTI Event=0x%lx dev=%ld doesn't match any known Channel device.\n", type, dev);
        break;
    }
  } else {
    switch (kind) {
      case Kind::kVox: LogPrintf("@X VOX Event=0x%lx dev=%ld doesn't match any device.\n", type, dev); break;
      case Kind::kLsi: LogPrintf("@X LSI Event=0x%lx dev=%ld doesn't match any device.\n", type, dev); break;
      case Kind::kDti: LogPrintf("@X DTI Event=0x%lx dev=%ld doesn't match any device.\n", type, dev); break;
    }
  }
  LogPrintf("%s Event ignored!\n", KindName(kind));
}

// Steps shared by the three handlers: fetch the event untraced, find the line, log,
// and check that the device is the handler's own. False when the event is ignored.
bool CommonSteps(Kind kind, EventInfo& ev) {
  // Tags the log lines written while this handler runs with 'V'.
  LogSetID('V');
  {
    // The guard lasts only for this block, so the three fetches are not traced before the line is
    // known.
    TraceFlagsOff quiet;
    ev.dev = sr_getevtdev(0);
    ev.type = sr_getevttype(0);
    ev.data = sr_getevtdatap(0);
  }
  ev.line = FindLine(ev.dev, ev.type);
  if (ev.line == 0) {
    LogIgnored(kind, false, ev.type, ev.dev);
    return false;
  }
  LogSetLine(static_cast<unsigned>(ev.line));
  sr_getevttype(0);  // traced now, with the line, when event descriptions are on
  const qrvlx::ScChan& ch = *qrvlx::Chan(ev.line);
  if (ch.LogLevel != 0)
    LogPrintf("@D %s Event PhoneLine=%d Device=%ld(%s) EventID=%ld\n", KindName(kind), ev.line,
              ev.dev, ATDV_NAMEP(static_cast<int>(ev.dev)), ev.type);
  // A DTI device's event also needs a type the DTI handler can dispatch: DTEV_SIG, TDX_CST,
  // TDX_ERROR or one flagged by IsDtiEvent.
  bool own = false;
  switch (kind) {
    case Kind::kVox: own = qrvlx::LoadDevice(ch.VoiceDevice) == ev.dev; break;
    case Kind::kLsi: own = qrvlx::LoadDevice(ch.LSIDevice) == ev.dev; break;
    case Kind::kDti:
      own = qrvlx::LoadDevice(ch.DTIDevice) == ev.dev && (ev.type == DTEV_SIG || ev.type == TDX_CST || ev.type == TDX_ERROR ||
                                       IsDtiEvent(ev.type));
      break;
  }
  if (!own) {
    LogIgnored(kind, true, ev.type, ev.dev);
    return false;
  }
  return true;
}

void DumpWhenForced(int line) {
  if (g_Control.LogForce != 0) qrvlx::DumpScChan(line);
}

// Seconds since the epoch, the timestamp of Telephony events.
long Now() { return static_cast<long>(std::time(nullptr)); }

void CloseOpenFile(int line) {
  qrvlx::ScChan& ch = *qrvlx::Chan(line);
  // The handle is zeroed after closing, so a later completion on the line does not close it a
  // second time.
  if (ch.OpenFileHandle != 0) {
    qrvlx::LineFileClose(line, ch.OpenFileHandle);
    ch.OpenFileHandle = 0;
  }
}

// Call-status events of a voice, analog or T1/E1 device.
void DispatchCst(Kind kind, const EventInfo& ev) {
  qrvlx::ScChan& ch = *qrvlx::Chan(ev.line);
  // Zero-initialised, so an event without data is decided as event 0 with data 0.
  DX_CST cst{};
  if (ev.data != nullptr) cst = *static_cast<const DX_CST*>(ev.data);
  const bool log = ch.LogLevel != 0;
  if (log) LogPrintf("Data=0x%x ", static_cast<unsigned>(cst.cst_data));
  if (ev.line > qrvlx::MaxScChannels) {
    LogPrintf("@X PhoneLine %d > MaxScChannels %d, event ignored!\n", ev.line, qrvlx::MaxScChannels);
    return;
  }
  // The line's voice device gives kVoice whichever handler received the event; otherwise the
  // handler's kind decides between kDti and kLsi.
  const CstSource source = ev.dev == qrvlx::LoadDevice(ch.VoiceDevice) ? CstSource::kVoice
                           : kind == Kind::kDti     ? CstSource::kDti
                                                    : CstSource::kLsi;
  const bool isdn = ch.TelephonyType == qrvlx::kTelephonyIsdn;
  const CstDecision d = DecideCst(cst.cst_event, cst.cst_data, source, isdn);
  if (log && !d.log.empty()) LogPuts(d.log.c_str());
  // Each posting case returns, so the termination and the Telephony event below come only from
  // kNone decisions.
  switch (d.post) {
    case CstPost::kIncomingCall: {
      const CallerIdentity id = FetchCallerIdentity(static_cast<int>(ev.dev), cst.cst_data);
      if (ch.LogLevel >= 2) {
        LogPrintf("CallerID CallerID = '%s'\n", id.Ani.c_str());
        LogPrintf("CallerID DialedNumber = '%s'\n", id.Dnis.c_str());
        LogPrintf("CallerID CallerName = '%s'\n", id.CallerName.c_str());
      }
      qrvlx::PostIncomingCall(ev.line, id.Ani.c_str(), id.Dnis.c_str(), id.CallerName.c_str());
      return;
    }
    case CstPost::kHangUp:
      qrvlx::PostHangup(ev.line);
      return;
    case CstPost::kAudioOn:
      qrvlx::PostEvent(ev.line, qrvlx::kEventAudioOn, 0, 0, 0, 0);
      return;
    case CstPost::kAudioOff:
      qrvlx::PostEvent(ev.line, qrvlx::kEventAudioOff, 0, 0, 0, 0);
      return;
    case CstPost::kWink:
      qrvlx::PostEvent(ev.line, qrvlx::kEventIncomingWink, 0, 0, 0, 0);
      return;
    case CstPost::kNone:
      break;
  }
  // The call-status event and its data become the termination of the operation the line waits on.
  if (d.terminate) qrvlx::SetTermEvent(ev.line, cst.cst_event, cst.cst_data);
  if (ch.TelephonyEventsEnabled != 0)
    qrvlx::PostEvent(ev.line, qrvlx::kEventTelephony, TDX_CST, cst.cst_event, cst.cst_data, Now());
}

// The end of every completion, in this order: the reason in the log, the termination,
// the Telephony event and the record dump. The waiting control may go on as soon as
// the termination is set; the handler's ChannelTableUse keeps the records until it
// returns.
void Complete(const EventInfo& ev, int mask_device) {
  const qrvlx::ScChan& ch = *qrvlx::Chan(ev.line);
  // The runtime's termination mask of the device tells why the operation ended.
  const long mask = ATDX_TERMMSK(mask_device);
  if (ch.LogLevel != 0) LogPrintf("%s\n", TermMaskText(mask).c_str());
  qrvlx::SetTermEvent(ev.line, static_cast<int>(ev.type), static_cast<int>(mask));
  if (ch.TelephonyEventsEnabled != 0) {
    long first_word = 0;
    // The first 32-bit word of the event data, or 0 when the event has none.
    if (ev.data != nullptr) first_word = *static_cast<const std::int32_t*>(ev.data);
    qrvlx::PostEvent(ev.line, qrvlx::kEventTelephony, ev.type, first_word, mask, Now());
  }
  DumpWhenForced(ev.line);
}

const char* VoiceEventName(long type) {
  switch (type) {
    case TDX_PLAY: return "TDX_PLAY";
    case TDX_RECORD: return "TDX_RECORD";
    case TDX_GETDIG: return "TDX_GETDIG";
    case TDX_DIAL: return "TDX_DIAL";
    case TDX_CALLP: return "TDX_CALLP";
    case TDX_CST: return "TDX_CST";
    case TDX_SETHOOK: return "TDX_SETHOOK";
    case TDX_WINK: return "TDX_WINK";
    case TDX_ERROR: return "TDX_ERROR";
    case TDX_PLAYTONE: return "TDX_PLAYTONE";
    default: return nullptr;
  }
}

// Voice-family events of a voice, analog or (for TDX_CST/TDX_ERROR) T1/E1 device.
long HandleVoiceEvent(Kind kind, const EventInfo& ev) {
  qrvlx::ScChan& ch = *qrvlx::Chan(ev.line);
  const bool log = ch.LogLevel != 0;
  const char* name = VoiceEventName(ev.type);
  if (name == nullptr) {
    LogPrintf("@X Event=UNKNOWN! evt=0x%lx, ch=%d, dev=%d\n", ev.type, ev.line, static_cast<int>(ev.dev));
  } else if (log) {
    // TDX_ERROR is logged with the "@X" prefix, every other known event with "@D".
    LogPrintf(ev.type == TDX_ERROR ? "@X %-13s" : "@D %-13s", name);
  }
  switch (ev.type) {
    case TDX_PLAY:
    case TDX_RECORD:
      // Only the voice handler closes the file on play or record completion; TDX_ERROR closes it
      // for any handler.
      if (kind == Kind::kVox) CloseOpenFile(ev.line);
      break;
    case TDX_ERROR: {
      // Saved before any logging call can change errno.
      const int err_no = errno;
      if (log)
        LogPrintf("'%s' err=%ld  errno=%d dx_fileerrno=%d", ATDV_ERRMSGP(static_cast<int>(ev.dev)),
                  ATDV_LASTERR(static_cast<int>(ev.dev)), err_no, dx_fileerrno());
      CloseOpenFile(ev.line);
      break;
    }
    // Call-status events are not completions: they are dispatched and return without Complete.
    case TDX_CST:
      DispatchCst(kind, ev);
      DumpWhenForced(ev.line);
      return 1;
    default:
      break;
  }
  // Every other type, unknown ones included, completes the waiting operation.
  Complete(ev, static_cast<int>(ev.dev));
  return 1;
}

const char* DtiEventName(long type) {
  switch (type) {
    case DTEV_T1ERRC: return "DTEV_T1ERRC";
    case DTEV_COMRSP: return "DTEV_COMRSP";
    case DTEV_DATRSP: return "DTEV_DATRSP";
    case DTEV_PDDONE: return "DTEV_PDDONE";
    case DTEV_RETDIAG: return "DTEV_RETDIAG";
    case DTEV_WINKCPLT: return "DTEV_WINKCPLT";
    case DTEV_MTFCNCPT: return "DTEV_MTFCNCPT";
    case DTEV_ERREVT: return "DTEV_ERREVT";
    case DTEV_RCVPDG: return "DTEV_RCVPDG";
    default: return nullptr;
  }
}

// Nibble bit (A 0x1000 ... D 0x0001) of signalling bit i (A = 0).
std::int32_t NibbleBit(int i) { return 0x1000 >> (4 * i); }

// All wanted on-bits must be in on_mask and all wanted off-bits in off_mask; want masks of 0 match
// any change.
bool Matches(std::int32_t on_mask, std::int32_t off_mask, std::int32_t want_on, std::int32_t want_off) {
  return (on_mask & want_on) == want_on && (off_mask & want_off) == want_off;
}

// A change of the received signalling bits of a T1/E1 time slot.
void HandleSignalling(const EventInfo& ev) {
  qrvlx::ScChan& ch = *qrvlx::Chan(ev.line);
  const bool log = ch.LogLevel != 0;
  if (log) LogPrintf("@D %-13s", "DTEV_SIG");
  unsigned data = 0;
  // The event data is read as a 16-bit word; no data means no bit changed.
  if (ev.data != nullptr) data = *static_cast<const unsigned short*>(ev.data);
  std::int32_t on = 0, off = 0;
  static constexpr const char* kOn[4] = {"DTMM_AON", "DTMM_BON", "DTMM_CON", "DTMM_DON"};
  static constexpr const char* kOff[4] = {"DTMM_AOFF", "DTMM_BOFF", "DTMM_COFF", "DTMM_DOFF"};
  for (int i = 0; i < 4; ++i) {
    // Bit i is looked at only when data has 0x10 << i or 0x1000 << i set. Data 0x0022, for
    // example, gives i = 1 and value 0x0022 = 0x11 << 1, so B is on and on gets 0x0100.
    if ((data & (0x1010U << i)) == 0) continue;
    const unsigned value = data & (0x1111U << i);
    if (value == (0x11U << i)) {
      if (log) LogPrintf("%s ", kOn[i]);
      on |= NibbleBit(i);
    } else if (value == (0x110U << i)) {
      if (log) LogPrintf("%s ", kOff[i]);
      off |= NibbleBit(i);
    } else if (i == 0 && value == 0x1000U) {
      if (log) LogPrintf("DTMM_WINK Wink ");
      qrvlx::PostEvent(ev.line, qrvlx::kEventIncomingWink, 0, 0, 0, 0);
    }
  }
  if (log) LogPrintf("BitTransition(0x%04x 0x%04x ", static_cast<unsigned>(on), static_cast<unsigned>(off));
  // With HookState 1 the changed bits are matched against the hangup pattern; otherwise they are
  // matched against the ring pattern.
  if (ch.HookState.Load() == 1) {
    if (Matches(on, off, ch.HangupBitsOn.Load(), ch.HangupBitsOff.Load())) {
      // The flags are set and the voice channel's current operation is stopped synchronously
      // before the hangup is posted.
      ch.HangupErrorPending.Store(1);
      ch.HangupDetected.Store(1);
      if (const int voice = qrvlx::LoadDevice(ch.VoiceDevice); voice != 0) dx_stopch(voice, EV_SYNC);
      if (log) LogPrintf("HangUp Bit pattern match ");
      qrvlx::PostHangup(ev.line);
    }
  } else if (Matches(on, off, ch.RingBitsOn.Load(), ch.RingBitsOff.Load())) {
    if (log) LogPrintf("Ring Bit pattern match ");
    qrvlx::PostIncomingCall(ev.line, nullptr, nullptr, nullptr);
  }
  // Posted whenever a changed bit is in the line's watch masks, independently of any hangup or
  // ring match.
  if ((on & ch.BitTransitionOn.Load()) != 0 || (off & ch.BitTransitionOff.Load()) != 0)
    qrvlx::PostEvent(ev.line, qrvlx::kEventBitTransition, on, off, 0, 0);
  if (log) LogPrintf("\n");
  DumpWhenForced(ev.line);
}

}  // namespace

long VoxEventHandler(unsigned long) {
  // Held for the whole handler, so the channel records stay in place until it returns; 0 means the
  // event was ignored, 1 handled.
  const qrvlx::ChannelTableUse use;
  EventInfo ev;
  if (!CommonSteps(Kind::kVox, ev)) return 0;
  return HandleVoiceEvent(Kind::kVox, ev);
}

long LsiEventHandler(unsigned long) {
  const qrvlx::ChannelTableUse use;
  EventInfo ev;
  if (!CommonSteps(Kind::kLsi, ev)) return 0;
  return HandleVoiceEvent(Kind::kLsi, ev);
}

long DtiEventHandler(unsigned long) {
  const qrvlx::ChannelTableUse use;
  EventInfo ev;
  if (!CommonSteps(Kind::kDti, ev)) return 0;
  // Signalling changes go to HandleSignalling, call status and errors to the voice path, and any
  // other T1/E1 event completes the waiting operation.
  if (ev.type == DTEV_SIG) {
    HandleSignalling(ev);
    return 1;
  }
  if (ev.type == TDX_CST || ev.type == TDX_ERROR) return HandleVoiceEvent(Kind::kDti, ev);
  const qrvlx::ScChan& ch = *qrvlx::Chan(ev.line);
  if (ch.LogLevel != 0) {
    const char* name = DtiEventName(ev.type);
    LogPrintf("@D %-13s", name != nullptr ? name : "Unknown Event");
  }
  // Other T1/E1 events complete with the termination mask read from the DTI device itself.
  Complete(ev, static_cast<int>(ev.dev));
  return 1;
}

}  // namespace dialogic

// Event descriptions (trace bit 0x10): one "@D" line per event fetched, with a fixed
// text per event code.
#include <algorithm>
#include <cstring>
#include <string>

#include "common/binding/binding_internal.h"

namespace dialapi {
namespace {

// Turns the event that event management currently reports into one trace line starting "@D". The
// line holds the device, its name, the event code, the event data read as an unsigned word, and a
// fixed text for the code. DescribeEvent gets the device, data pointer and length through Peek, so
// it only calls functions of families that are already bound and never loads a library. The
// helpers above it map a code or a data word to its text, each with a fallback for codes they do
// not list.
const char* CstText(unsigned code) {
  switch (code) {
    case DE_RINGS: return "CST: Rings received";
    case DE_SILON: return "CST: Silence on";
    case DE_SILOF: return "CST: Silence off";
    case DE_LCON: return "CST: Loop current on";
    case DE_LCOF: return "CST: Loop current off";
    case DE_WINK: return "CST: Wink received";
    case DE_RNGOFF: return "CST: Caller hung up before answer";
    case DE_DIGITS: return "CST: Digit received";
    case DE_DIGOFF: return "CST: Digit off";
    case DE_LCREV: return "CST: Loop current reversal";
    case DE_TONEON: return "CST: Tone on";
    case DE_TONEOFF: return "CST: Tone off";
    case DE_STOPRINGS: return "CST: Ring detection stopped";
    default: return "CST: Unknown";
  }
}

// Maps the reason ATDX_CPTERM returns for a call-progress event; a reason not listed gets the same
// text DescribeEvent uses when ATDX_CPTERM is unavailable.
const char* CallProgressText(long term) {
  switch (term) {
    case CR_BUSY: return "Line busy";
    case CR_NOANS: return "No answer";
    case CR_NORB: return "No ringback";
    case CR_CNCT: return "Call connected";
    case CR_CEPT: return "Operator intercept";
    case CR_STOPD: return "Call analysis stopped";
    case CR_NODIALTONE: return "No dialtone detected";
    case CR_FAXTONE: return "Fax tone detected";
    default: return "Call progress ended";
  }
}

// "A On", "B Off", ... for the bits that changed in a DTEV_SIG word.
std::string SignalText(unsigned data) {
  // Each pass masks bits i, i+4, i+8 and i+12 and matches two exact patterns: bits i and i+4 set
  // give On, bits i+4 and i+8 set give Off, and any other pattern adds nothing for that letter.
  // For example 0x0011 gives "A On" at i=0, and 0x0220 gives "B Off" at i=1.
  std::string s;
  for (int i = 0; i < 4; ++i) {
    unsigned value = data & (0x1111u << i);
    const char bit = static_cast<char>('A' + i);
    if (value == (0x11u << i)) s += std::string(s.empty() ? "" : " ") + bit + " On";
    else if (value == (0x110u << i)) s += std::string(s.empty() ? "" : " ") + bit + " Off";
  }
  if (data & DTMM_WINK) s += s.empty() ? "Wink" : " Wink";
  // A word with no letter and no wink bit still gets a text, so the last field of the trace line
  // is never empty.
  return s.empty() ? "Signalling" : s;
}

// The call-control events of ISDN line devices; nullptr for other codes.
const char* IsdnEventText(long type) {
  struct Text {
    long code;
    const char* text;
  };
  static constexpr Text kTexts[] = {
      {CCEV_TASKFAIL, "ISDN: Task failed"},          {CCEV_ANSWERED, "ISDN: Call answered"},
      {CCEV_ACCEPT, "ISDN: Call accepted"},          {CCEV_DROPCALL, "ISDN: Call dropped"},
      {CCEV_RESTART, "ISDN: Restart completed"},     {CCEV_CALLINFO, "ISDN: Call information"},
      {CCEV_REQANI, "ISDN: Calling number request"}, {CCEV_SETCHANSTATE, "ISDN: Channel state set"},
      {CCEV_FACILITY_ACK, "ISDN: Facility acknowledged"}, {CCEV_FACILITY_REJ, "ISDN: Facility rejected"},
      {CCEV_MOREDIGITS, "ISDN: More digits"},        {CCEV_SETBILLING, "ISDN: Billing set"},
      {CCEV_ALERTING, "ISDN: Far end alerting"},     {CCEV_CONNECTED, "ISDN: Call connected"},
      {CCEV_ERROR, "ISDN: Error"},                   {CCEV_OFFERED, "ISDN: Call offered"},
      {CCEV_DISCONNECTED, "ISDN: Call disconnected"}, {CCEV_PROCEEDING, "ISDN: Call proceeding"},
      {CCEV_PROGRESSING, "ISDN: Call progressing"},  {CCEV_USRINFO, "ISDN: User information"},
      {CCEV_FACILITY, "ISDN: Facility"},             {CCEV_CONGESTION, "ISDN: Congestion"},
      {CCEV_D_CHAN_STATUS, "ISDN: D channel status"}, {CCEV_NOUSRINFOBUF, "ISDN: No user information buffer"},
      {CCEV_NOFACILITYBUF, "ISDN: No facility buffer"}, {CCEV_BLOCKED, "ISDN: Line blocked"},
      {CCEV_UNBLOCKED, "ISDN: Line unblocked"},      {CCEV_ISDNMSG, "ISDN: Protocol message"},
      {CCEV_NOTIFY, "ISDN: Notify"},                 {CCEV_L2FRAME, "ISDN: Layer 2 frame"},
      {CCEV_L2BFFRFULL, "ISDN: Layer 2 buffer full"}, {CCEV_L2NOBFFR, "ISDN: No layer 2 buffer"},
  };
  // Linear scan in which the first entry with a matching code wins; nullptr lets the caller pick
  // its own fallback.
  for (const Text& t : kTexts)
    if (t.code == type) return t.text;
  return nullptr;
}

}  // namespace

void DescribeEvent(long type) {
  auto getdev = reinterpret_cast<long (*)(unsigned long)>(Peek(Family::kSrl, "sr_getevtdev"));
  auto getdata = reinterpret_cast<void* (*)(unsigned long)>(Peek(Family::kSrl, "sr_getevtdatap"));
  auto getlen = reinterpret_cast<long (*)(unsigned long)>(Peek(Family::kSrl, "sr_getevtlen"));
  auto namep = reinterpret_cast<char* (*)(int)>(Peek(Family::kSrl, "ATDV_NAMEP"));
  auto cpterm = reinterpret_cast<long (*)(int)>(Peek(Family::kVoice, "ATDX_CPTERM"));
  // Without all three event-management accessors nothing is written at all, whereas a missing
  // ATDV_NAMEP or ATDX_CPTERM only weakens the text.
  if (getdev == nullptr || getdata == nullptr || getlen == nullptr) return;
  long dev = getdev(0);
  // The word starts at zero and gets at most sizeof(unsigned) bytes. A negative length copies
  // nothing, and a 2-byte payload fills only the first two bytes of the word, leaving the rest
  // zero.
  unsigned data = 0;
  if (void* p = getdata(0); p != nullptr) {
    long len = getlen(0);
    std::memcpy(&data, p, static_cast<std::size_t>(std::min<long>(std::max<long>(len, 0), sizeof data)));
  }
  std::string text;
  switch (type) {
    case TDX_PLAY: text = "Play completed"; break;
    case TDX_RECORD: text = "Record completed"; break;
    case TDX_GETDIG: text = "Get digits completed"; break;
    case TDX_DIAL: text = "Dial completed"; break;
    // The reason is read from the voice library for this event's device; if ATDX_CPTERM is not
    // bound, the generic text is used.
    case TDX_CALLP: text = cpterm != nullptr ? CallProgressText(cpterm(static_cast<int>(dev))) : "Call progress ended"; break;
    // CST events, like signalling events below, carry their detail in the low 16 bits of the data
    // word.
    case TDX_CST: text = CstText(data & 0xFFFF); break;
    case TDX_SETHOOK: text = "Hook state set"; break;
    case TDX_WINK: text = "Wink completed"; break;
    case TDX_ERROR: text = "Error event"; break;
    case TDX_PLAYTONE: text = "Play tone completed"; break;
    case DTEV_SIG: text = SignalText(data & 0xFFFF); break;
    case DTEV_WINKCPLT: text = "Wink transmitted"; break;
    case DTEV_T1ERRC: text = "T1 error condition"; break;
    case DTEV_ERREVT: text = "T1/E1 error event"; break;
    // Codes that are not voice or T1/E1 cases are looked up in the ISDN table before falling back
    // to "Unknown Event".
    default: {
      const char* isdn = IsdnEventText(type);
      text = isdn != nullptr ? isdn : "Unknown Event";
      break;
    }
  }
  // ATDV_NAMEP may be unbound or may return null; both cases print "?".
  const char* name = namep != nullptr ? namep(static_cast<int>(dev)) : "?";
  char line[256];
  // snprintf cuts the line at 255 characters, in which case the trailing newline is lost.
  std::snprintf(line, sizeof line, "@D Dev %ld %s Evt 0x%lx Data 0x%x %s \n", dev, name != nullptr ? name : "?",
                type, data, text.c_str());
  ToMain(line);
}

}  // namespace dialapi

// Events of IPLink devices, called by the VoIP layer: offered and connected calls,
// disconnects, user input and non-standard commands.
#include <cstring>
#include <ctime>
#include <string>

#include "channels/line_event.h"
#include "channels/scchan.h"
#include "channels/term_event.h"
#include "common/log.h"
#include "dialogic/iplink_calls.h"
#include "dialogic/iplink_layer.h"

namespace dialogic {

namespace {

// A default-constructed table has every pointer null, so each Ip call answers 120 until
// SetIpLinkLayer copies in a whole new table. That copy replaces every pointer, including those
// the new table leaves null.
IpLinkLayer g_layer;

// The offered call's information: caller id, called id, display.
constexpr int kCallerIdParam = 1024;
constexpr int kCalledIdParam = 1026;
constexpr int kDisplayParam = 1033;
constexpr std::size_t kCallInfoSize = 128;
// User input and non-standard command texts reach the line with up to 255 characters.
constexpr std::size_t kH245TextSize = 255;

// The buffer is zeroed and one byte longer than the size passed, so the text read is always
// terminated. A read error or an empty text gives `missing` instead, such as "CallerID not
// available" for the caller id.
std::string CallInfoText(int device, int id, const char* missing) {
  char text[kCallInfoSize + 1] = {};
  if (IpGetParameter(device, id, text, kCallInfoSize) != 0 || text[0] == '\0') return missing;
  return text;
}

// Lines are scanned from 1 and the scan stops at the first line with no channel record. Device 0
// never matches, so a line without an IPLink device is never chosen, and 0 means no line.
int LineOfIpDevice(int device) {
  for (int line = 1; line <= qrvlx::MaxScChannels; ++line) {
    const qrvlx::ScChan* ch = qrvlx::Chan(line);
    if (ch == nullptr) break;
    if (ch->hIPLinkDevice == device && device != 0) return line;
  }
  return 0;
}

}  // namespace

const IpLinkLayer& TheIpLinkLayer() { return g_layer; }
void SetIpLinkLayer(const IpLinkLayer& layer) { g_layer = layer; }

void IPLinkEventHandler(int device, int event, long reason) {
  // The channel table is held in use for the whole event, so the line's record found below is read
  // and updated under it.
  const qrvlx::ChannelTableUse use;
  LogSetID('V');
  const int line = LineOfIpDevice(device);
  if (line == 0) {
    LogPrintf("@X IPLinkEvent=0x%x Device=0x%x Reason=0x%x doesn't match any known PhoneLine.\n",
              static_cast<unsigned>(event), static_cast<unsigned>(device), static_cast<unsigned>(reason));
    LogPrintf("IPLink Event ignored!\n");
    return;
  }
  qrvlx::ScChan& ch = *qrvlx::Chan(line);
  if (ch.LogLevel != 0)
    LogPrintf("@D IPLink Event PhoneLine=%d Device=0x%x EventID=0x%x Data=0x%x\n", line,
              static_cast<unsigned>(device), static_cast<unsigned>(event), static_cast<unsigned>(reason));
  switch (event) {
    // An offered call marks the line offered and on hook, then posts the incoming call with its
    // three texts; it ends no wait.
    case 1: {
      ch.bCallOffered.Store(1);
      ch.HookState.Store(0);
      const std::string ani = CallInfoText(device, kCallerIdParam, "CallerID not available");
      const std::string dnis = CallInfoText(device, kCalledIdParam, "Not available");
      const std::string name = CallInfoText(device, kDisplayParam, "Not available");
      qrvlx::PostIncomingCall(line, ani.c_str(), dnis.c_str(), name.c_str());
      break;
    }
    // A disconnect flags the hangup, posts it, and leaves the line neither offered nor off hook;
    // it ends no wait the control may be in.
    case 2:
      ch.HangupErrorPending.Store(1);
      ch.HangupDetected.Store(1);
      LogPrintf("IP Disconnect\n");
      qrvlx::PostHangup(line);
      ch.bCallOffered.Store(0);
      ch.HookState.Store(0);
      break;
    case 4:
    // User input (4) and non-standard commands (8) are read with at most 255 characters. A failed
    // read still posts the event, with an empty text.
    case 8: {
      char text[kH245TextSize + 1] = {};
      const int error = event == 4 ? IpGetUserData(device, text, kH245TextSize) : IpGetUserCommand(device, text, kH245TextSize);
      if (error != 0) text[0] = '\0';
      qrvlx::PostTextEvent(line, event == 4 ? qrvlx::kEventUserInputIndication : qrvlx::kEventNonStandardCommand, event,
                           text);
      break;
    }
    // An answered call (32) leaves the line off hook and ends the control's wait with the reason
    // as data. Reject (64), drop (128) and failure (-1) leave it on hook.
    case 32:
      ch.bCallOffered.Store(0);
      ch.HookState.Store(1);
      qrvlx::SetTermEvent(line, 32, static_cast<int>(reason));
      break;
    case 64:
    case 128:
    case -1:
      ch.bCallOffered.Store(0);
      ch.HookState.Store(0);
      qrvlx::SetTermEvent(line, event, static_cast<int>(reason));
      break;
    // Any other code, such as 16 for a placed call, ends the wait without touching the hook state.
    // IPLinkDialWithCPA then sets the hook state from the layer's outcome.
    default:
      ch.bCallOffered.Store(0);
      qrvlx::SetTermEvent(line, event, static_cast<int>(reason));
      break;
  }
  // Every event that matched a line is also posted as a telephony event, stamped with the current
  // time, while the line enables them.
  if (ch.TelephonyEventsEnabled != 0)
    qrvlx::PostEvent(line, qrvlx::kEventTelephony, event, reason, 0, static_cast<long>(std::time(nullptr)));
}

}  // namespace dialogic

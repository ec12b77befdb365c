// What each call-status event means for the line.
#include "dialogic/cst.h"

#include <cstdio>

namespace dialogic {

// The decision starts empty (no log, no post, no termination). Rings, loop-off and wink leave it
// empty when they come from the voice device, and tone-on leaves it empty when it comes from the
// analog device. Example: a tone-on with data 193 from the voice device logs "Tone On ID=0xc1" and
// then "Disconnect Tone 3", and posts kHangUp.
CstDecision DecideCst(unsigned code, unsigned data, CstSource source, bool isdn_line) {
  CstDecision d;
  // One buffer serves every formatted text; log copies it, so the disconnect-tone line can reuse
  // it.
  char buf[64];
  switch (code) {
    case kCstRings:
      if (source == CstSource::kVoice) break;
      d.log = "Ring On\n";
      d.fetch_caller_id = true;
      d.post = CstPost::kIncomingCall;
      break;
    case kCstSilenceOn:
      d.log = "SilenceOn\n";
      d.post = CstPost::kAudioOff;
      break;
    case kCstSilenceOff:
      d.log = "SilenceOff\n";
      d.post = CstPost::kAudioOn;
      break;
    case kCstLoopOn:
      d.log = "Loop Current On\n";
      break;
    case kCstLoopOff:
      if (source == CstSource::kVoice) break;
      // On an ISDN line the hang-up is still posted, but nothing is logged.
      if (!isdn_line) d.log = "Loop Current Off\n";
      d.post = CstPost::kHangUp;
      break;
    case kCstWink:
      if (source == CstSource::kVoice) break;
      d.log = "Wink\n";
      d.post = CstPost::kWink;
      break;
    case kCstRingOff:
      d.log = "Ring Off\n";
      break;
    case kCstDigitOn:
      d.log = "Digits On\n";
      break;
    case kCstDigitOff:
      d.log = "Digits Off\n";
      break;
    case kCstLoopReverse:
      d.log = "Loop Current Reverse\n";
      break;
    case kCstToneOn:
      if (source == CstSource::kLsi) break;
      std::snprintf(buf, sizeof buf, "Tone On ID=0x%x\n", data);
      d.log = buf;
      if (data >= kFirstDisconnectTone && data <= kLastDisconnectTone) {
        std::snprintf(buf, sizeof buf, "Disconnect Tone %d\n",
                      static_cast<int>(data - kFirstDisconnectTone));
        d.log += buf;
        d.post = CstPost::kHangUp;
      }
      break;
    case kCstToneOff:
      d.log = "Tone Off\n";
      break;
    case kCstRingStop:
      d.log = "Ring Stop\n";
      break;
    // An unknown code posts no line event and is marked for termination, with code and data in the
    // log.
    default:
      std::snprintf(buf, sizeof buf, "Default evt=%d data=%d\n", static_cast<int>(code),
                    static_cast<int>(data));
      d.log = buf;
      d.terminate = true;
      break;
  }
  return d;
}

}  // namespace dialogic

// Decoding of unsolicited call-status (CST) events of voice and analog devices.
//
// A CST event carries a 16-bit code and 16-bit data. What the handler does with it
// depends on the code and on which of the line's devices reported it: a ring or a
// loop-current drop is seen by both the voice and the analog device of an analog
// line, and only the analog one counts, so that the application sees one IncomingCall
// and one CallerHangUp. This file only decides; the handler applies the decision.
#pragma once

#include <string>

namespace dialogic {

// Which of the line's devices reported the event.
enum class CstSource { kVoice, kLsi, kDti };

// The line event a CST event posts (line-event codes of the control).
enum class CstPost { kNone = 0, kIncomingCall = 1, kHangUp = 2, kAudioOn = 3, kAudioOff = 4,
                     kWink = 8 };

struct CstDecision {
  std::string log;          // text for the log (written when the line's LogLevel is set)
  CstPost post = CstPost::kNone;
  bool fetch_caller_id = false;  // rings: read the caller identity before posting
  bool terminate = false;        // unknown code: SetTermEvent(line, code, data)
};

// Call-status codes.
inline constexpr unsigned kCstRings = 1;
inline constexpr unsigned kCstSilenceOn = 2;
inline constexpr unsigned kCstSilenceOff = 3;
inline constexpr unsigned kCstLoopOn = 4;
inline constexpr unsigned kCstLoopOff = 5;
inline constexpr unsigned kCstWink = 6;
inline constexpr unsigned kCstRingOff = 7;
inline constexpr unsigned kCstDigitOn = 8;
inline constexpr unsigned kCstDigitOff = 9;
inline constexpr unsigned kCstLoopReverse = 13;
inline constexpr unsigned kCstToneOn = 17;
inline constexpr unsigned kCstToneOff = 18;
inline constexpr unsigned kCstRingStop = 19;

// Tone template ids 190..199 are disconnect tones (the far end hung up).
inline constexpr unsigned kFirstDisconnectTone = 190;
inline constexpr unsigned kLastDisconnectTone = 199;

CstDecision DecideCst(unsigned code, unsigned data, CstSource source, bool isdn_line);

}  // namespace dialogic

// What the channel layer and the back ends need from the control that owns a line,
// and the one way every part of the system reports a run-time error.
//
// The line control (linectl/CQrvlxCtrl) implements LineOwner; a record's hCtl points
// at it while the control holds the line. Keeping the interface here keeps channels/
// and the back ends free of the control's own headers.
#pragma once

#include <cstdint>
#include <string>

#include "platform/window/types.h"

namespace qrvlx {

class LineOwner {
 public:
  virtual ~LineOwner() = default;

  // The control's hidden window (termination wake-ups, line events, timer).
  virtual platform::HWND Window() const = 0;
  // Instance number shown after "#" in log lines.
  virtual int InstanceNumber() const = 0;
  // The control's Log property (0 off, 1 on, 2 detailed).
  virtual int LogLevel() const = 0;
  // The HangupDefer and OnHangupErr properties.
  virtual bool HangupDefer() const = 0;
  virtual bool OnHangupErr() const = 0;

  // Records an error in the control: error pending, code and text, ErrorNumber. The
  // first error recorded in one call is the one raised; later ones do not replace it.
  virtual void RecordError(unsigned code, const std::string& text) = 0;
  // Shows the modal error pop-up (called by ReportError while ErrorPopup is on).
  virtual void ShowErrorPopup(unsigned code, const std::string& text) = 0;

  // Caller data of the incoming call (stored before line event 1 is posted).
  virtual void SetCallerData(const std::string& ani, const std::string& dnis,
                             const std::string& callerName) = 0;

  // The control events that line events fire (on the control's thread).
  virtual void FireIncomingCall() = 0;
  virtual void FireCallerHangUp() = 0;
  virtual void FireAudioOn() = 0;
  virtual void FireAudioOff() = 0;
  virtual void FireIncomingWink() = 0;
  virtual void FireBitTransition(long bitMaskOn, long bitMaskOff) = 0;
  virtual void FireTelephony(long eventType, long data1, long data2, long timestamp) = 0;
  virtual void FireUserInputIndication(std::string& userData) = 0;
  virtual void FireNonStandardCommand(std::string& userCommand) = 0;
};

// The process-wide ErrorPopup switch (initialised from the setting at start-up).
bool ErrorPopupEnabled();
void SetErrorPopupEnabled(bool on);

// Formats the text, logs "@F Error #%u <text>\n" and then: without a control shows a
// message box titled "QRVLX Error"; with a control shows the pop-up when ErrorPopup
// is on and records the error in it. Returns the code.
unsigned ReportError(LineOwner* control, unsigned code, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Hang-up error: clears the line's HangupErrorPending and records 20102 "Caller hung
// up." in the control (no log line, no pop-up). Returns 20102.
unsigned HangupError(LineOwner* control, int line);

inline constexpr unsigned kErrCallerHungUp = 20102;
inline constexpr const char* kCallerHungUpText = "Caller hung up.";

}  // namespace qrvlx

// A line owner for the channel tests: records errors and fired events.
#pragma once

#include <string>
#include <vector>

#include "channels/line_owner.h"

namespace qrvlx::testing {

// Each LineOwner callback is stored in a public field, so tests can compare whole lists. Fired
// events are kept as strings that include their arguments, such as "BitTransition 4096 256".
class FakeOwner : public LineOwner {
 public:
  // Tests set this to their own window so that posted line events reach their window procedure.
  platform::HWND window = 0;
  int log_level = 1;
  // When true, a posted hangup fires no CallerHangUp event.
  bool hangup_defer = false;
  bool on_hangup_err = true;
  // Each recorded error as a (code, text) pair, in the order it was reported.
  std::vector<std::pair<unsigned, std::string>> errors;
  std::vector<std::string> events;
  std::string ani, dnis, name;

  platform::HWND Window() const override { return window; }
  // Always reports instance 1.
  int InstanceNumber() const override { return 1; }
  int LogLevel() const override { return log_level; }
  bool HangupDefer() const override { return hangup_defer; }
  bool OnHangupErr() const override { return on_hangup_err; }
  void RecordError(unsigned code, const std::string& text) override { errors.emplace_back(code, text); }
  // Popups are ignored, so tests see errors only through RecordError.
  void ShowErrorPopup(unsigned, const std::string&) override {}
  void SetCallerData(const std::string& a, const std::string& d, const std::string& n) override {
    ani = a;
    dnis = d;
    name = n;
  }
  void FireIncomingCall() override { events.push_back("IncomingCall"); }
  void FireCallerHangUp() override { events.push_back("CallerHangUp"); }
  void FireAudioOn() override { events.push_back("AudioOn"); }
  void FireAudioOff() override { events.push_back("AudioOff"); }
  void FireIncomingWink() override { events.push_back("IncomingWink"); }
  void FireBitTransition(long on, long off) override {
    events.push_back("BitTransition " + std::to_string(on) + " " + std::to_string(off));
  }
  void FireTelephony(long type, long d1, long d2, long ts) override {
    events.push_back("Telephony " + std::to_string(type) + " " + std::to_string(d1) + " " + std::to_string(d2) +
                     " " + std::to_string(ts));
  }
  void FireUserInputIndication(std::string& text) override { events.push_back("UserInput " + text); }
  void FireNonStandardCommand(std::string& text) override { events.push_back("NonStandard " + text); }
};

}  // namespace qrvlx::testing

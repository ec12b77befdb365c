// A process with a channel table, four analog lines on the simulated boards, the
// Dialogic operations in the tables, and a window that turns posted line events into
// the owner's events, as a line control's window does.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "channels/line_owner.h"

namespace dialogic_test {

// A line owner that records errors, caller data and fired events.
class Owner : public qrvlx::LineOwner {
 public:
  Owner();
  ~Owner() override;
  Owner(const Owner&) = delete;
  Owner& operator=(const Owner&) = delete;

  platform::HWND window = 0;
  int log_level = 1;
  std::vector<std::pair<unsigned, std::string>> errors;
  std::vector<std::string> events;
  std::string ani, dnis, name;

  platform::HWND Window() const override { return window; }
  int InstanceNumber() const override { return 1; }
  int LogLevel() const override { return log_level; }
  bool HangupDefer() const override { return false; }
  bool OnHangupErr() const override { return true; }
  void RecordError(unsigned code, const std::string& text) override { errors.emplace_back(code, text); }
  void ShowErrorPopup(unsigned, const std::string&) override {}
  void SetCallerData(const std::string& a, const std::string& d, const std::string& n) override;
  void FireIncomingCall() override { events.push_back("IncomingCall"); }
  void FireCallerHangUp() override { events.push_back("CallerHangUp"); }
  void FireAudioOn() override { events.push_back("AudioOn"); }
  void FireAudioOff() override { events.push_back("AudioOff"); }
  void FireIncomingWink() override { events.push_back("IncomingWink"); }
  void FireBitTransition(long on, long off) override;
  void FireTelephony(long type, long d1, long d2, long) override;
  void FireUserInputIndication(std::string& text) override { events.push_back("UserInput " + text); }
  void FireNonStandardCommand(std::string& text) override { events.push_back("NonStandard " + text); }

  unsigned LastError() const { return errors.empty() ? 0 : errors.back().first; }
};

// Runs one far-end command; the reply ("OK ..." or "ERR ...").
std::string FarEnd(const std::string& command);

// The lines whose records StartLines puts back to their defaults.
inline constexpr int kTestLines = 16;

// Starts the process's channel table on a fresh simulated board set with lines 1..4
// analog (VOX and LSI on dxxxB1), and provides the Dialogic operations.
void StartLines();
void StopLines();

// Maps lines first..last, on the SC bus, to the resource board dxxxB2's voice channels
// from its first on (the map's channel 5) and to the trunk board's time slots from T1
// on; the trunk is DEV_DTI or DEV_ISDN. True when the map takes both entries.
bool MapTrunkLines(int first, int last, const char* trunk_board, std::int32_t trunk_type);

// Installs the "Win32" table on the line and assigns it to the owner.
unsigned AssignLine(Owner& owner, int line);
unsigned UnAssignLine(Owner& owner, int line);

// Pumps this thread's messages until the owner has `count` events or the (real) time
// runs out; true when they arrived.
bool WaitForEvents(const Owner& owner, std::size_t count,
                   std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace dialogic_test

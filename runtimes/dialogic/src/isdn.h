// ISDN call control of the simulated boards: line devices on the time slots of boards
// in ISDN mode, the calls on them (call references, a state machine), the far end's
// side of those calls and the readable protocol trace. All of it under the runtime's
// lock.
#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "isdnlib.h"
#include "runtimes/dialogic/src/runtime.h"

namespace dlgsim {

enum class CallState { kOffered, kAccepted, kPlacing, kAlerting, kConnected, kDisconnected, kDropped };
const char* CallStateName(CallState s);

struct IsdnCall {
  CRN crn = 0;
  int linedev = 0;
  Line* line = nullptr;
  bool outgoing = false;
  CallState state = CallState::kOffered;
  std::string ani, dnis;  // calling and called number
  std::uint64_t gen = 0;  // changes with every state change that cancels pending timers
};

// What a dialled ISDN call finds at the far end.
struct IsdnOutcome {
  // kFail: the network refuses the request itself (the placing task fails).
  enum Kind { kConnected, kRelease, kFail, kNever } kind = kConnected;
  int cause = 0;  // kRelease, kFail
  SimTime delay = 2'000'000;
};

// The far end of one ISDN time slot.
struct IsdnFarEnd {
  bool accept_unsupported = false;  // the network's protocol refuses cc_AcceptCall
  std::optional<IsdnOutcome> next_outcome, standing_outcome;
  int last_cause = 0;               // cause of the last release, either direction
  std::string called, calling;      // numbers received with the last SETUP
  std::string called_sub;           // and the called party's sub-address
  int number_type = -1, number_plan = -1;
};

struct IsdnLineDev {
  Line* line = nullptr;  // nullptr: opened on a board (trace only)
  Board* board = nullptr;
  bool waiting = false;  // cc_WaitCall: offered calls are reported
  int cause = 0;         // cause of the last failure
};

// Where a line device's cc_ parameters live: its time slot's store, which the far end's
// "PARM dtiB<n>T<m>" reads, or the board's for a device opened on the board. They travel
// as 32-bit values.
inline std::map<unsigned long, long>& IsdnParams(IsdnLineDev& dev) {
  return dev.line != nullptr ? dev.line->params : dev.board->params;
}

struct IsdnState {
  std::map<int, IsdnLineDev> devs;  // by device handle
  std::map<CRN, IsdnCall> calls;
  CRN next_crn = 0x8001;
  std::map<const Line*, IsdnFarEnd> far;
  struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, FileCloser> trace;
  int trace_dev = 0;
};

IsdnState& Isdn();
// Forgets every line device, call and far-end choice (the board set is reloaded).
void ResetIsdn();
bool IsIsdnLine(const Line* line);
// The call on a time slot, nullptr when none.
IsdnCall* CallOnLine(const Line* line);
// One line of the protocol trace, when it runs.
void TraceMessage(const IsdnCall& call, const char* direction, const char* message, const std::string& detail);
// Queues an event of the call's line device at `at`, with the call's reference and a result.
void PostCallEvent(const IsdnCall& call, long type, int result, SimTime at);

// Far-end actions (isdn_calls.cpp).
void OfferCall(Line* line, const std::string& ani, const std::string& dnis);
void FarEndHangUp(Line* line, int cause);
void FarEndAnswers(Line* line);
// The far end's extra STATUS words for an ISDN time slot.
std::string IsdnStatusWords(const Line* line);
// Starts what the far end does with a call the board placed.
void PlaceCall(IsdnCall& call, const MAKECALL_BLK* block);

// The far end's ISDN commands (isdn_farend.cpp). Whether a name is one of them.
bool IsIsdnCommand(const std::string& name);
// The reply, or nothing when the
// command is not one of them or the line not an ISDN time slot.
std::optional<std::string> ExecuteIsdnCommand(Runtime& rt, const std::string& name, Line* line,
                                              const std::vector<std::string>& words,
                                              const std::map<std::string, std::string>& keys, SimTime at);

}  // namespace dlgsim

// Two callers connected to each other: the caller on one line asks to be put
// through, the program dials out on a second line and, once the far end answers,
// connects the two callers until either hangs up.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include <qrvlx/qrvlx.h>

namespace put_through {

struct Outcome {
  int dialResult = 0;      // DialWithCPA's result on the outgoing line (2: answered)
  bool connected = false;  // the callers were connected
  std::string hungUp;      // the name of the line whose caller hung up first
  std::string error;       // the control's error that ended the call, if any
};

// Told "connected" once the callers hear each other.
using Cue = std::function<void(const std::string& step)>;

// `inbound` holds the answered caller; `outbound` is a free line. Returns when one of
// the callers has hung up (both lines are on hook then), or when the outgoing call
// was not answered (`sorry` is played to the caller first).
Outcome PutThrough(qrvlx::app::Form& form, qrvlx::app::Line& inbound, qrvlx::app::Line& outbound,
                   const std::string& number, const std::string& sorry, const Cue& cue = {});

}  // namespace put_through

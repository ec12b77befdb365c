// An outbound call with retries: dial with call-progress analysis; a busy line or no
// answer is tried again after a pause, up to a limit; an answer hears the message.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <qrvlx/qrvlx.h>

namespace dialler {

// DialWithCPA's results (the call-progress vocabulary).
enum CpaResult : int {
  kNoResult = 0, kError = 1, kAnswer = 2, kIntercept = 3, kNoRing = 4,
  kNoAnswer = 5, kBusy = 6, kNoDialTone = 7, kAnswerFax = 8,
};

struct Policy {
  int maxAttempts = 3;
  std::chrono::milliseconds retryPause{30000};  // the message loop runs meanwhile
};

struct Report {
  bool answered = false;
  std::vector<int> results;  // DialWithCPA's result of each attempt, in order
  std::string error;         // the control's error that ended the calls, if any
};

// Called before each attempt (from 1) with the number about to be dialled.
using AttemptHook = std::function<void(int attempt)>;

// Calls `number` on `line` (assigned already) and plays `message` when the far end
// answers. Busy and no answer are retried; any other result ends the calls.
Report Call(qrvlx::app::Form& form, qrvlx::app::Line& line, const std::string& number, const std::string& message,
            const Policy& policy, const AttemptHook& beforeAttempt = {});

}  // namespace dialler

// The retrying dialler's call loop.
#include "dialler.h"

namespace dialler {
namespace {

// Only these two results start another attempt; every other call-progress result ends the loop.
bool Retried(int result) { return result == kBusy || result == kNoAnswer; }

std::string Describe(const qrvlx::app::Error& error) {
  return "error " + std::to_string(error.number) + ": " + error.description;
}

}  // namespace

Report Call(qrvlx::app::Form& form, qrvlx::app::Line& line, const std::string& number, const std::string& message,
            const Policy& policy, const AttemptHook& beforeAttempt) {
  Report report;
  // A maxAttempts of 0 or less makes no attempt and returns an empty report.
  for (int attempt = 1; attempt <= policy.maxAttempts; ++attempt) {
    if (beforeAttempt) beforeAttempt(attempt);
    if (auto off = line.OffHook(); !off) {
      report.error = Describe(off.error());
      return report;
    }
    auto dialled = line.Call("DialWithCPA", {number});
    if (!dialled) {
      report.error = Describe(dialled.error());
      (void)line.OnHook();
      return report;
    }
    const int result = std::get<std::int16_t>(*dialled);
    report.results.push_back(result);
    if (result == kAnswer) {
      report.answered = true;
      // If the play fails, answered stays true and the play's error is recorded alongside it.
      if (auto played = line.PlayVox(message); !played) report.error = Describe(played.error());
      (void)line.OnHook();
      return report;
    }
    (void)line.OnHook();
    // Results such as kNoDialTone end the calls with no error and answered left false; only the
    // results list shows why.
    if (!Retried(result)) return report;
    // The pause before the next attempt: the form keeps serving events meanwhile.
    if (attempt < policy.maxAttempts) form.RunUntil([] { return false; }, policy.retryPause);
  }
  return report;
}

}  // namespace dialler

// GetDigits: the buffered DTMF digits up to a count, a terminator or a time limit.
#include <algorithm>

#include "channels/voice_clock.h"
#include "tapi/operations.h"
#include "tapi/state.h"
#include "tapi/waits.h"

namespace qrvlx::tapi {

Status GetDigits(LineOwner* control, int line, int maxDigits, int maxSecs, int maxSilence, const char* termTones) {
  if (Status st = Begin(control, line, "DxTapiGetDigits")) return st;
  TapiState& t = Tapi();
  const std::string terminators = termTones != nullptr ? termTones : "";
  std::size_t n = maxDigits > 0 ? static_cast<std::size_t>(maxDigits) : 0;
  // A terminator already buffered settles the count at once: the digits up to and including it,
  // capped by maxDigits. Buffer "12#45" with "#" and max 10 returns "12#" and leaves "45".
  const std::size_t found = terminators.empty() ? std::string::npos : t.DigitBuffer.find_first_of(terminators);
  if (found != std::string::npos) {
    n = std::min(n, found + 1);
  } else {
    const long long start = VoiceNowMs();
    // Silence is measured from the start of the wait, not from an older digit.
    t.LastDigitMs = start;
    const long long total = static_cast<long long>(maxSecs) * 1000;
    const long long silence = static_cast<long long>(maxSilence) * 1000;
    while (t.DigitBuffer.size() < n) {
      const long long now = VoiceNowMs();
      if (now - start > total || now - t.LastDigitMs > silence) break;
      if (!terminators.empty() && t.DigitBuffer.find_first_of(terminators) != std::string::npos) break;
      if (t.Abort || t.Exiting) break;
      // Dispatching blocks no later than the earlier of the two limits, plus 1 ms. A failed
      // dispatch ends the wait.
      if (!DispatchOneMessage(std::min(start + total, t.LastDigitMs + silence) + 1)) break;
    }
    n = std::min(n, t.DigitBuffer.size());
  }
  n = std::min(n, t.DigitBuffer.size());
  t.DigitResult = t.DigitBuffer.substr(0, n);
  // Digits returned are removed, and any left over stay for the next call.
  t.DigitBuffer.erase(0, n);
  return 0;
}

}  // namespace qrvlx::tapi

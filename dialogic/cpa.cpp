// Call-progress names and the mapping of call-analysis terminations.
#include "dialogic/cpa.h"

#include <array>
#include <cstdarg>
#include <cstdio>

namespace dialogic {

namespace {

// Indexed by result code, so the order must match CPA_NORESULT (0) through CPA_ANSWERFAX (8) in
// cpa.h.
constexpr std::array<const char*, 9> kResults{
    "CPA_NORESULT", "CPA_ERROR", "CPA_ANSWER", "CPA_INTERCEPT", "CPA_NORING",
    "CPA_NOANSWER", "CPA_BUSY", "CPA_NODIALTONE", "CPA_ANSWERFAX"};
// Indexed by reason code, in the order CPA_INCOMPLETE (0) through CPA_TONEORCADENCE (5).
constexpr std::array<const char*, 6> kReasons{
    "CPA_INCOMPLETE", "CPA_LOOPDROP", "CPA_POSVOICE", "CPA_POSANSMACH",
    "CPA_CADENCEBREAK", "CPA_TONEORCADENCE"};

// Longer output is cut to 63 characters by vsnprintf, which is ample for the short "?%d?" and
// "Unknown ...=%d" texts made here.
[[gnu::format(printf, 1, 2)]] std::string Format(const char* format, ...) {
  char buf[64];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  return buf;
}

}  // namespace

// A code outside the table gets a formatted placeholder, e.g. 12 gives "CPA result?12?".
std::string CpaResultName(int result) {
  if (result >= 0 && static_cast<std::size_t>(result) < kResults.size())
    return kResults[static_cast<std::size_t>(result)];
  return Format("CPA result?%d?", result);
}

std::string CpaReasonName(int reason) {
  if (reason >= 0 && static_cast<std::size_t>(reason) < kReasons.size())
    return kReasons[static_cast<std::size_t>(reason)];
  return Format("CPA reason?%d?", reason);
}

// Example: cpterm 7 sets result CPA_BUSY (6) and reason CPA_TONEORCADENCE (5) with both flags
// true. For cpterm 10 only the result is fixed and the reason comes from conntype. Any cpterm not
// listed leaves both flags false and sets error 20042 with its text.
CpaMapping MapCallProgress(long cpterm, long conntype) {
  CpaMapping m;
  auto set = [&m](int result, int reason) {
    m.has_result = m.has_reason = true;
    m.result = result;
    m.reason = reason;
  };
  switch (cpterm) {
    case 7: set(CPA_BUSY, CPA_TONEORCADENCE); break;
    case 8: set(CPA_NOANSWER, CPA_TONEORCADENCE); break;
    case 9: set(CPA_NORING, CPA_TONEORCADENCE); break;
    case 11: set(CPA_INTERCEPT, CPA_TONEORCADENCE); break;
    // Unlike the other terminations, this one gives no result code (0) together with the reason
    // CPA_INCOMPLETE.
    case 12: set(CPA_NORESULT, CPA_INCOMPLETE); break;
    case 17: set(CPA_NODIALTONE, CPA_TONEORCADENCE); break;
    case 18: set(CPA_ANSWERFAX, CPA_TONEORCADENCE); break;
    case 10:
      m.has_result = true;
      m.result = CPA_ANSWER;
      switch (conntype) {
        case 1: m.has_reason = true; m.reason = CPA_CADENCEBREAK; break;
        case 2: m.has_reason = true; m.reason = CPA_LOOPDROP; break;
        case 3: m.has_reason = true; m.reason = CPA_POSVOICE; break;
        case 4: m.has_reason = true; m.reason = CPA_POSANSMACH; break;
        // An unknown connection type still reports CPA_ANSWER, but has_reason stays false and
        // error 20041 is set.
        default:
          m.error = 20041;
          m.text = Format("Unknown ConnType=%d", static_cast<int>(conntype));
          break;
      }
      break;
    default:
      m.error = 20042;
      m.text = Format("Unknown TermType=%d", static_cast<int>(cpterm));
      break;
  }
  return m;
}

}  // namespace dialogic

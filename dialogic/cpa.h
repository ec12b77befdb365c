// Call-progress outcomes: result and reason codes, their names, and how the runtime's
// call-analysis termination maps onto them.
#pragma once

#include <string>

namespace dialogic {

inline constexpr int CPA_NORESULT = 0;
inline constexpr int CPA_ERROR = 1;
inline constexpr int CPA_ANSWER = 2;
inline constexpr int CPA_INTERCEPT = 3;
inline constexpr int CPA_NORING = 4;
inline constexpr int CPA_NOANSWER = 5;
inline constexpr int CPA_BUSY = 6;
inline constexpr int CPA_NODIALTONE = 7;
inline constexpr int CPA_ANSWERFAX = 8;

inline constexpr int CPA_INCOMPLETE = 0;
inline constexpr int CPA_LOOPDROP = 1;
inline constexpr int CPA_POSVOICE = 2;
inline constexpr int CPA_POSANSMACH = 3;
inline constexpr int CPA_CADENCEBREAK = 4;
inline constexpr int CPA_TONEORCADENCE = 5;

// "CPA_BUSY", or "CPA result?%d?" for an unknown code.
std::string CpaResultName(int result);
// "CPA_TONEORCADENCE", or "CPA reason?%d?".
std::string CpaReasonName(int reason);

// Outcome of mapping a call-analysis termination.
struct CpaMapping {
  bool has_result = false;
  int result = 0;
  bool has_reason = false;
  int reason = 0;
  int error = 0;      // 0, 20041 (unknown connection type) or 20042 (unknown termination)
  std::string text;   // the error's text
};

// Maps ATDX_CPTERM (and ATDX_CONNTYPE for a connected call) to result and reason.
CpaMapping MapCallProgress(long cpterm, long conntype);

}  // namespace dialogic

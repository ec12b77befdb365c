// Parsing and checking the value of a [Tones] entry.
#include "config/tone_parse.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <string>
#include <strings.h>

namespace config {
namespace {

// "repeat", the longest item name, has 6 characters.
constexpr std::size_t kMaxName = 6;
// Counts the whole text after the separator, including any "+tolerance" part.
constexpr std::size_t kMaxValue = 15;
constexpr int kMinFrequency = 300;
constexpr int kMaxFrequency = 3500;
constexpr int kMinTime = 1;
constexpr int kMaxTime = 10000;
constexpr int kDefaultFrequencyTolerance = 50;

// Decimal digits only; at most 15 of them, so the value is clamped rather than
// allowed to wrap.
bool Decimal(std::string_view text, int& out) {
  // An empty number, as in "f=+50", is refused.
  if (text.empty()) return false;
  std::int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    // Clamping at every step keeps v at or below INT_MAX, so v * 10 + 9 always fits in 64 bits;
    // "99999999999" gives INT_MAX.
    v = std::min<std::int64_t>(v * 10 + (c - '0'), std::numeric_limits<int>::max());
  }
  out = static_cast<int>(v);
  return true;
}

int ParseItem(std::string_view item, Tone& tone, int& frequencies) {
  // '=' and ':' both work as the separator, so "f=440" and "f:440" mean the same.
  const std::size_t sep = item.find_first_of("=:");
  const std::string_view name = item.substr(0, sep);
  if (name.size() > kMaxName) return TPC_NAME_LONG;
  const std::string_view text = sep == std::string_view::npos ? std::string_view{} : item.substr(sep + 1);
  // An item with no separator, or nothing after it, gives TPC_NO_VALUE.
  if (text.empty()) return TPC_NO_VALUE;
  if (text.size() > kMaxValue) return TPC_VALUE_LONG;

  const std::string n(name);
  enum { kF, kOn, kOff, kRepeat } which;
  if (strcasecmp(n.c_str(), "f") == 0) {
    which = kF;
  } else if (strcasecmp(n.c_str(), "on") == 0) {
    which = kOn;
  } else if (strcasecmp(n.c_str(), "off") == 0) {
    which = kOff;
  } else if (strcasecmp(n.c_str(), "repeat") == 0) {
    which = kRepeat;
  } else {
    return TPC_NAME;
  }

  // Only the first '+' splits the text: "f=440+20" gives 440 and 20, while "440+2+3" fails on
  // "2+3" with TPC_TOLERANCE.
  const std::size_t plus = text.find('+');
  int number = 0;
  int tolerance = 0;
  if (!Decimal(text.substr(0, plus), number)) return TPC_NUMBER;
  if (plus != std::string_view::npos) {
    if (which == kRepeat) return TPC_REPEAT_TOL;
    if (!Decimal(text.substr(plus + 1), tolerance)) return TPC_TOLERANCE;
  }

  switch (which) {
    case kF:
      // The first f item fills F1, the second fills F2 and a third is refused. Repeated on, off or
      // repeat items overwrite earlier ones.
      if (frequencies == 2) return TPC_THIRD_F;
      if (frequencies++ == 0) {
        tone.F1 = number;
        tone.F1Tol = tolerance;
      } else {
        tone.F2 = number;
        tone.F2Tol = tolerance;
      }
      break;
    case kOn:
      tone.On = number;
      tone.OnTol = tolerance;
      break;
    case kOff:
      tone.Off = number;
      tone.OffTol = tolerance;
      break;
    case kRepeat:
      tone.Repeat = number;
      break;
  }
  return TPC_OK;
}

bool IsDtmfCharacter(std::uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'd') || (c >= 'A' && c <= 'D') || c == '*' ||
         c == '#';
}

// 25% computed in 64 bits and truncated, so 250 ms gives 62.
int Quarter(int ms) { return static_cast<int>(static_cast<std::int64_t>(ms) * 25 / 100); }

}  // namespace

int ParseToneValue(std::string_view value, Tone& tone) {
  std::string text;
  // Spaces and tabs are dropped anywhere, so "f = 4 40" reads as "f=440".
  for (char c : value) {
    if (c != ' ' && c != '\t') text += c;
  }
  int frequencies = 0;
  std::size_t start = 0;
  // Using <= lets the text after the last comma, or the whole text when there is no comma, be
  // parsed. An empty value yields one empty item and returns TPC_OK.
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    const std::string_view item = std::string_view(text).substr(start, comma - start);
    // Empty items (a trailing comma, two commas in a row) carry nothing and are skipped.
    if (!item.empty()) {
      if (const int code = ParseItem(item, tone, frequencies); code != TPC_OK) return code;
    }
    start = comma + 1;
  }
  return TPC_OK;
}

int CompleteTone(Tone& tone) {
  if (tone.Repeat != 0) {
    // A cadence needs both times. Missing time tolerances default to a quarter of the time, e.g.
    // on 400 gives 100.
    if (tone.On == 0 || tone.Off == 0) return TPC_CADENCE;
    if (tone.OnTol == 0) tone.OnTol = Quarter(tone.On);
    if (tone.OffTol == 0) tone.OffTol = Quarter(tone.Off);
  } else if (tone.OnTol != 0 || tone.Off != 0 || tone.OffTol != 0) {
    // Without a cadence only an on time is allowed: the minimum duration of a
    // continuous tone.
    return TPC_CADENCE;
  }
  // F1 is required, since an F1 of 0 fails the band check below.
  if (tone.F1Tol == 0) tone.F1Tol = kDefaultFrequencyTolerance;
  if (tone.F2 != 0 && tone.F2Tol == 0) tone.F2Tol = kDefaultFrequencyTolerance;
  auto in_band = [](int f) { return f >= kMinFrequency && f <= kMaxFrequency; };
  if (!in_band(tone.F1) || (tone.F2 != 0 && !in_band(tone.F2))) return TPC_FREQUENCY;
  auto in_time = [](int t) { return t >= kMinTime && t <= kMaxTime; };
  // Only cadence times are range-checked; a continuous tone's minimum duration is not.
  if (tone.Repeat != 0 && (!in_time(tone.On) || !in_time(tone.Off))) return TPC_TIME;
  // DTMF characters are reserved, so "Digit5" or "Digit#" is refused.
  if (tone.Use == TONEUSE_DIGIT && IsDtmfCharacter(tone.Digit)) return TPC_RESERVED_DIGIT;
  // The type follows from whether F2 and Repeat are set: e.g. two frequencies with a repeat count
  // give TONE_DUAL_CADENCE.
  if (tone.F2 != 0) {
    tone.Type = tone.Repeat != 0 ? TONE_DUAL_CADENCE : TONE_DUAL_CONTINUOUS;
  } else {
    tone.Type = tone.Repeat != 0 ? TONE_SINGLE_CADENCE : TONE_SINGLE_CONTINUOUS;
  }
  return TPC_OK;
}

}  // namespace config

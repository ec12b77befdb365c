// Adding [Tones] entries to the tone list, and its dump.
#include "config/tone_list.h"

#include <cstdarg>
#include <cstdio>
#include <strings.h>

#include "config/tone_parse.h"

namespace config {
namespace {

// The exact lengths let keys like "Disconnect10" or "Digit12" fall through to the call-progress
// lookup, where they are refused as unknown.
constexpr std::size_t kDisconnectKeyLength = 11;  // "Disconnect" and one digit
constexpr std::size_t kDigitKeyLength = 6;        // "Digit" and one character
constexpr std::size_t kQuotedValue = 15;          // value characters quoted in 30042

// Case-insensitive prefix test. The size check ensures strncasecmp reads only characters inside
// the key.
bool StartsWith(std::string_view key, const char* prefix) {
  const std::size_t n = std::char_traits<char>::length(prefix);
  return key.size() >= n && strncasecmp(key.data(), prefix, n) == 0;
}

// Formats into a 512-byte buffer, so longer messages are cut off.
[[gnu::format(printf, 2, 3)]] ConfigError Error(int code, const char* format, ...) {
  char buf[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  return {code, buf};
}

}  // namespace

const Tone* ToneList::FindId(int id) const {
  for (const Tone& t : tones_) {
    if (t.Id == id) return &t;
  }
  return nullptr;
}

const Tone* ToneList::FindDigit(std::uint8_t digit) const {
  for (const Tone& t : tones_) {
    if (t.Digit == digit) return &t;
  }
  return nullptr;
}

std::optional<ConfigError> ToneList::AddEntry(std::string_view key, std::string_view value) {
  const std::string k(key);
  Tone tone;
  // Disconnect digit n becomes id 190 + n; for example, "disconnect3" gives 193. A repeated number
  // is refused before the value is parsed.
  if (key.size() == kDisconnectKeyLength && StartsWith(key, "Disconnect")) {
    const char n = key[10];
    if (n < '1' || n > '9') return Error(30043, "Disconnect%c: must be 1..9", n);
    tone.Use = TONEUSE_DISCONNECT;
    tone.Id = TID_DISCONNECT_BASE + (n - '0');
    if (FindId(tone.Id)) return Error(30044, "[Tone] Disconnect%c defined twice", n);
  } else if (key.size() == kDigitKeyLength && StartsWith(key, "Digit")) {
    tone.Use = TONEUSE_DIGIT;
    tone.Digit = static_cast<std::uint8_t>(key[5]);
    // The counter advances before either check, so a refused digit entry still uses up an id. The
    // 191st digit entry gets 191 and is refused.
    tone.Id = ++digit_counter_;
    if (tone.Id > TID_DIGIT_LAST) return Error(30045, "[Tone] Too many DigitX= tones defined");
    // Any character after "Digit" is accepted here; CompleteTone later refuses the DTMF
    // characters.
    if (FindDigit(tone.Digit)) return Error(20006, "[Tone] Digit%c defined twice", key[5]);
  } else {
    tone.Use = TONEUSE_CALLPROGRESS;
    // A repeated call-progress key is not caught here but by the id check after parsing.
    tone.Id = CpaToneId(k);
    if (tone.Id == 0) return Error(30047, "[Tone] %s=... not recognized", k.c_str());
  }

  int code = ParseToneValue(value, tone);
  if (code == TPC_OK) code = CompleteTone(tone);
  if (code != TPC_OK) {
    // Only the first 15 value characters appear in the message.
    const std::string quoted(value.substr(0, kQuotedValue));
    return Error(30042, "Invalid tone def %s=%s..., Code=%d", k.c_str(), quoted.c_str(), code);
  }

  if (tone.Digit != 0 && FindDigit(tone.Digit)) {
    return Error(30040, "Internal error -- Tone '%c' defined twice", tone.Digit);
  }
  if (FindId(tone.Id)) return Error(30041, "Internal error -- Tone id %d defined twice", tone.Id);
  // Inserting at the front keeps the newest entry first, so Tones and Dump list entries in reverse
  // reading order.
  PushFront(tone);
  return std::nullopt;
}

std::string ToneList::Dump() const {
  std::string out = "\n[Tones]\n";
  char buf[256];
  for (const Tone& t : tones_) {
    switch (t.Use) {
      case TONEUSE_DISCONNECT:
        std::snprintf(buf, sizeof buf, "Disconnect%d=", t.Id - TID_DISCONNECT_BASE);
        break;
      case TONEUSE_CALLPROGRESS:
        std::snprintf(buf, sizeof buf, "%s=", CpaToneName(t.Id));
        break;
      case TONEUSE_DIGIT:
        // A digit tone with no character is shown as "Digit!".
        std::snprintf(buf, sizeof buf, "Digit%c=", t.Digit != 0 ? static_cast<char>(t.Digit) : '!');
        break;
      // An unknown use ends the dump at that record, and the records after it are not written.
      default:
        std::snprintf(buf, sizeof buf, "[Undefined tone use %d]=", t.Use);
        out += buf;
        out += "<<Invalid Use>>\n";
        return out;
    }
    out += buf;
    std::snprintf(buf, sizeof buf, " f:%d+%d", t.F1, t.F1Tol);
    out += buf;
    if (t.F2 != 0) {
      std::snprintf(buf, sizeof buf, ", f:%d+%d", t.F2, t.F2Tol);
      out += buf;
    }
    // The cadence fields appear only when Repeat is set, so a continuous tone's minimum duration
    // in On is not shown.
    if (t.Repeat != 0) {
      std::snprintf(buf, sizeof buf, ", on:%d+%d, off:%d+%d, repeat:%d", t.On, t.OnTol, t.Off,
                    t.OffTol, t.Repeat);
      out += buf;
    }
    out += "\n";
    std::snprintf(buf, sizeof buf, "ToneType=%s\n", ToneTypeName(t.Type));
    out += buf;
  }
  return out;
}

void ToneList::Free() {
  tones_.clear();
  tones_.shrink_to_fit();
  digit_counter_ = 0;
}

ToneList& TheToneList() {
  // A function-local static, built on first use and shared by every caller in the process.
  static ToneList list;
  return list;
}

}  // namespace config

// The far end's commands on ISDN time slots: offering calls with numbers, the outcome
// of calls the board places, hanging up with a cause, and the protocol's refusal of
// accepting calls. Other commands of these lines are the common ones.
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include "runtimes/dialogic/src/isdn.h"

namespace dlgsim {
namespace {

// Holds references to the caller's words and keys, so it is valid only while the command runs.
struct IsdnCommandArgs {
  Runtime& rt;
  Line* line;
  const std::vector<std::string>& words;
  const std::map<std::string, std::string>& keys;
  SimTime at;

  // A missing key reads as an empty string.
  std::string Str(const char* key) const {
    auto it = keys.find(key);
    return it == keys.end() ? std::string() : it->second;
  }
  // A number 0..limit; false when present and not one.
  bool Number(const char* key, long def, long limit, long& out) const {
    auto it = keys.find(key);
    // `out` gets the default first, so a missing key succeeds with it. "12x", an empty value, a
    // negative number or one above `limit` fail. For example, delay=abc returns false.
    out = def;
    if (it == keys.end()) return true;
    char* end = nullptr;
    out = std::strtol(it->second.c_str(), &end, 10);
    return end != it->second.c_str() && *end == '\0' && out >= 0 && out <= limit;
  }
};

// Cause values are accepted from 0 to this limit.
constexpr long kMaxCause = 127;
// The cause given to "fail" outcomes.
constexpr int kTemporaryFailure = 41;
// 366 days in milliseconds (31,622,400,000). Outcome multiplies by 1000, so the largest delay is
// 31,622,400,000,000 µs.
constexpr long kMaxDelayMs = 366L * 24 * 3600 * 1000;

std::string Ring(const IsdnCommandArgs& c) {
  // The numbers are copied into the timer at command time; the offer itself happens at the
  // command's time `at`.
  c.rt.At(c.at, [l = c.line, ani = c.Str("ani"), dnis = c.Str("dnis")] { OfferCall(l, ani, dnis); });
  return "OK";
}

std::string Hangup(const IsdnCommandArgs& c) {
  long cause = 0;
  // Without cause= the hang-up uses CC_CAUSE_NORMAL_CLEARING.
  if (!c.Number("cause", CC_CAUSE_NORMAL_CLEARING, kMaxCause, cause)) return "ERR cause must be 0 to 127";
  c.rt.At(c.at, [l = c.line, cause] { FarEndHangUp(l, static_cast<int>(cause)); });
  return "OK";
}

std::string Answer(const IsdnCommandArgs& c) {
  c.rt.At(c.at, [l = c.line] { FarEndAnswers(l); });
  return "OK";
}

// OUTCOME <line> connected|busy|noanswer|fail|never|none|cause=N [delay=ms] [standing].
// "cause=N" arrives as a key, the other outcomes as the third word.
std::string Outcome(const IsdnCommandArgs& c) {
  // With cause=N the outcome is a key, so the optional word comes right after the line. "OUTCOME
  // dtiB1T1 cause=17 standing" checks words[2]; "OUTCOME dtiB1T1 busy standing" checks words[3].
  const bool by_cause = c.keys.count("cause") != 0;
  const std::size_t next = by_cause ? 2 : 3;  // the word after the outcome
  if (!by_cause && c.words.size() < 3) return "ERR missing outcome";
  const bool standing = c.words.size() > next && strcasecmp(c.words[next].c_str(), "standing") == 0;
  // The only word allowed after the outcome is "standing", in any case.
  if (c.words.size() > next && !standing) return "ERR unknown word " + c.words[next];
  IsdnFarEnd& far = Isdn().far[c.line];
  // "standing" sets the outcome for every later call; without it the outcome applies to the next
  // call placed only.
  std::optional<IsdnOutcome>& slot = standing ? far.standing_outcome : far.next_outcome;
  const std::string what = by_cause ? "cause" : c.words[2];
  // "none" clears only the slot chosen, so a standing outcome survives clearing the one-shot and
  // the other way round.
  if (strcasecmp(what.c_str(), "none") == 0) {
    slot.reset();
    return "OK";
  }
  IsdnOutcome o;
  long delay = 0;
  // Delay defaults to 2000 ms. It is checked before the outcome word, so a bad delay is rejected
  // even for "never".
  if (!c.Number("delay", 2000, kMaxDelayMs, delay)) return "ERR delay must be 0 to " + std::to_string(kMaxDelayMs) + " ms";
  // Milliseconds to the simulated clock's microseconds.
  o.delay = delay * 1000;
  if (by_cause) {
    long cause = 0;
    if (!c.Number("cause", 0, kMaxCause, cause)) return "ERR cause must be 0 to 127";
    o.kind = IsdnOutcome::kRelease;
    o.cause = static_cast<int>(cause);
  } else if (strcasecmp(what.c_str(), "connected") == 0) {
    o.kind = IsdnOutcome::kConnected;
  } else if (strcasecmp(what.c_str(), "busy") == 0) {
    o.kind = IsdnOutcome::kRelease;
    o.cause = CC_CAUSE_USER_BUSY;
  } else if (strcasecmp(what.c_str(), "noanswer") == 0) {
    o.kind = IsdnOutcome::kRelease;
    o.cause = CC_CAUSE_NO_USER_RESPONDING;
  } else if (strcasecmp(what.c_str(), "fail") == 0) {
    o.kind = IsdnOutcome::kFail;
    o.cause = kTemporaryFailure;
  } else if (strcasecmp(what.c_str(), "never") == 0) {
    o.kind = IsdnOutcome::kNever;
  } else {
    return "ERR unknown outcome " + what;
  }
  // Replaces the whole slot, including any earlier delay or cause.
  slot = o;
  return "OK";
}

std::string Accept(const IsdnCommandArgs& c) {
  if (c.words.size() < 3) return "ERR missing supported|unsupported";
  const std::string& what = c.words[2];
  if (strcasecmp(what.c_str(), "supported") != 0 && strcasecmp(what.c_str(), "unsupported") != 0)
    return "ERR accept is supported or unsupported";
  // Only the protocol's refusal of accepting calls changes here; IsdnStatusWords reports it.
  Isdn().far[c.line].accept_unsupported = strcasecmp(what.c_str(), "unsupported") == 0;
  return "OK";
}

struct IsdnCommand {
  std::string_view name;
  std::string (*run)(const IsdnCommandArgs&);
};

// Find matches these names exactly, so the caller must pass them in upper case.
constexpr IsdnCommand kIsdnCommands[] = {
    {"RING", Ring}, {"HANGUP", Hangup}, {"ANSWER", Answer}, {"OUTCOME", Outcome}, {"ACCEPT", Accept},
};

const IsdnCommand* Find(const std::string& name) {
  const auto* it = std::find_if(std::begin(kIsdnCommands), std::end(kIsdnCommands),
                                [&](const IsdnCommand& c) { return c.name == name; });
  return it == std::end(kIsdnCommands) ? nullptr : it;
}

}  // namespace

bool IsIsdnCommand(const std::string& name) { return Find(name) != nullptr; }

std::optional<std::string> ExecuteIsdnCommand(Runtime& rt, const std::string& name, Line* line,
                                              const std::vector<std::string>& words,
                                              const std::map<std::string, std::string>& keys, SimTime at) {
  const IsdnCommand* command = Find(name);
  // nullopt lets the caller fall back to the common commands. It also comes back for a null line
  // or a line that is not on an ISDN board.
  if (command == nullptr || !IsIsdnLine(line)) return std::nullopt;
  return command->run({rt, line, words, keys, at});
}

}  // namespace dlgsim

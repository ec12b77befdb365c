// The far end's commands: callers ring, press keys, speak and hang up; the switch is
// told what dialled numbers find, which calls ring in pickup groups and which line
// function fails next; STATUS tells what the switch knows of a line.
#include <tapi.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/wave/wav_container.h"
#include "runtimes/tapi/src/error_names.h"
#include "runtimes/tapi/src/farend_server.h"
#include "runtimes/tapi/src/provider.h"

namespace tapisim {
namespace {

// Upper bound for after= and delay= in milliseconds; Number rejects larger values before they are
// multiplied into SimTime.
constexpr long long kLongestDelayMs = 31622400000LL;  // a year
// Simulated time between LINE_LINEDEVSTATE ring messages of an offered call.
constexpr SimTime kRingPeriod = 6 * kSecond;
// Simulated spacing of the digits of one DIGITS command.
constexpr SimTime kDigitPeriod = 100 * kMillisecond;

// Positional words keep their order; named values are keyed by lowercased key, with the last
// duplicate winning.
struct Words {
  std::vector<std::string> positional;
  std::map<std::string, std::string> named;
};

// Words separated by blanks; "..." quotes a word or the value after "key=".
bool Split(std::string_view text, Words& words) {
  // Quotes toggle anywhere inside a word and are dropped from it, so name="Ann Lee" yields the
  // value Ann Lee and a"b"c yields abc.
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= text.size()) break;
    std::string word;
    bool quoted = false;
    while (i < text.size() && (quoted || (text[i] != ' ' && text[i] != '\t'))) {
      if (text[i] == '"') quoted = !quoted;
      else word += text[i];
      ++i;
    }
    // A word still inside quotes at the end of the text makes the whole command fail.
    if (quoted) return false;
    const auto eq = word.find('=');
    // A key=value word is named only after the verb and only if "=" is not its first character;
    // the verb itself and a word like "=x" stay positional.
    if (eq != std::string::npos && eq > 0 && !words.positional.empty()) {
      std::string key = word.substr(0, eq);
      for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      words.named[key] = word.substr(eq + 1);
    } else {
      words.positional.push_back(word);
    }
  }
  return true;
}

// Accepts only plain decimal text in 0..highest; a sign, empty text, trailing characters or
// overflow give nullopt.
std::optional<long long> Number(const std::string& text, long long highest) {
  long long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 0 || value > highest)
    return std::nullopt;
  return value;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", value);
  return text;
}

// Functions completed asynchronously by reply message; only these may be given NEVER or REPLY
// failures by FAIL.
constexpr std::string_view kRequests[] = {
    "lineAddToConference", "lineAnswer", "lineBlindTransfer", "lineCompleteTransfer", "lineDial", "lineDrop",
    "lineForward", "lineHold", "lineMakeCall", "linePark", "linePickup", "linePrepareAddToConference",
    "lineRedirect", "lineSecureCall", "lineSetupConference", "lineSetupTransfer", "lineSwapHold", "lineUnhold",
    "lineUnpark"};
// Functions that answer directly; FAIL accepts only an immediate error result for them.
constexpr std::string_view kSynchronous[] = {
    "lineClose", "lineDeallocateCall", "lineGenerateDigits", "lineGenerateTone", "lineGetCallInfo",
    "lineGetDevCaps", "lineGetID", "lineGetNumRings", "lineInitialize", "lineMonitorDigits",
    "lineNegotiateAPIVersion", "lineNegotiateExtVersion", "lineOpen", "lineSetNumRings",
    "lineSetStatusMessages", "lineShutdown"};

template <std::size_t N>
bool Listed(const std::string_view (&names)[N], const std::string& name) {
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

class Command {
 public:
  Command(Provider& p, Words words) : p_(p), w_(std::move(words)) {}

  std::string Run() {
    // Verbs are case-insensitive, but FAIL's function names are compared exactly.
    const std::string verb = Upper(w_.positional[0]);
    // after= is read before any verb, so a malformed value fails every command, including verbs
    // that ignore it.
    if (!ReadAfter()) return "ERR bad after=";
    if (verb == "LINES") return "OK " + std::to_string(p_.lines.size());
    if (verb == "NOW") return "OK " + std::to_string(p_.clock.Now() / kMillisecond);
    if (verb == "SCALE") return Scale();
    if (verb == "OUTCOME") return SetOutcome();
    if (verb == "OFFER") return Offer();
    if (verb == "FAIL") return Fail();
    if (verb == "RING" || verb == "DIGITS" || verb == "SPEAK" || verb == "HANGUP" || verb == "STATUS") {
      if (w_.positional.size() < 2) return "ERR " + verb + " needs a line";
      // Lines are numbered from 1 and capped at the number of loaded devices: with three lines
      // "RING 2" selects index 1, while "RING 0" and "RING 4" are rejected.
      auto number = Number(w_.positional[1], static_cast<long long>(p_.lines.size()));
      if (!number || *number == 0) return "ERR no line " + w_.positional[1];
      line_ = static_cast<std::size_t>(*number - 1);
      if (verb == "RING") return Ring();
      if (verb == "DIGITS") return Digits();
      if (verb == "SPEAK") return Speak();
      if (verb == "HANGUP") return Hangup();
      return Status();
    }
    return "ERR unknown command " + w_.positional[0];
  }

 private:
  // Now (holding the lock) without after=, else at its time.
  void Later(std::function<void()> action) {
    // Actions capture the Provider pointer and copies of their values, never this, because the
    // Command is a temporary that is gone before a delayed action runs.
    if (after_ == 0) action();
    else p_.clock.After(after_, std::move(action));
  }

  bool ReadAfter() {
    auto it = w_.named.find("after");
    if (it == w_.named.end()) return true;
    auto ms = Number(it->second, kLongestDelayMs);
    if (!ms) return false;
    after_ = *ms * kMillisecond;
    return true;
  }

  std::string Scale() {
    if (w_.positional.size() > 1) {
      char* end = nullptr;
      const double factor = std::strtod(w_.positional[1].c_str(), &end);
      // The whole word must parse as a number and SetScale must accept it; without a factor the
      // command only reports the current scale.
      if (end == w_.positional[1].c_str() || *end != '\0' || !p_.clock.SetScale(factor)) return "ERR bad factor";
    }
    char text[32];
    std::snprintf(text, sizeof text, "OK %g", p_.clock.Scale());
    return text;
  }

  std::string SetOutcome() {
    if (w_.positional.size() < 3) return "ERR OUTCOME <number> <result>";
    const std::string& number = w_.positional[1];
    const std::string kind = Upper(w_.positional[2]);
    if (kind == "NONE") {
      // Outcomes are keyed by the exact number text, so "2001" and " 2001" are different entries;
      // NONE removes one.
      p_.outcomes.erase(number);
      return "OK";
    }
    Outcome outcome;
    if (kind == "CONNECTED") outcome.kind = OutcomeKind::kConnected;
    else if (kind == "BUSY") outcome.kind = OutcomeKind::kBusy;
    else if (kind == "NOANSWER") outcome.kind = OutcomeKind::kNoAnswer;
    else if (kind == "SILENT") outcome.kind = OutcomeKind::kSilent;
    else return "ERR unknown outcome " + w_.positional[2];
    if (auto it = w_.named.find("delay"); it != w_.named.end()) {
      auto ms = Number(it->second, kLongestDelayMs);
      if (!ms) return "ERR bad delay=";
      // delay= in milliseconds becomes SimTime; without it the Outcome keeps its default delay.
      outcome.delay = *ms * kMillisecond;
    }
    p_.outcomes[number] = outcome;
    return "OK";
  }

  std::string Offer() {
    if (w_.positional.size() < 3) return "ERR OFFER <group> <address>";
    // operator[] on named gives an empty ani when none was given.
    GroupOffer offer{w_.positional[1], w_.positional[2], w_.named["ani"]};
    Provider* p = &p_;
    Later([p, offer] { p->offers.push_back(offer); });
    return "OK";
  }

  std::string Fail() {
    if (w_.positional.size() < 3) return "ERR FAIL <function> <error>|never|none [reply]";
    const std::string& function = w_.positional[1];
    const bool request = Listed(kRequests, function);
    if (!request && !Listed(kSynchronous, function)) return "ERR unknown function " + function;
    const std::string what = Upper(w_.positional[2]);
    const bool reply = w_.positional.size() > 3 && Upper(w_.positional[3]) == "REPLY";
    // NONE clears an injected failure for a listed function without looking at the reply word.
    if (what == "NONE") {
      p_.failures.erase(function);
      return "OK";
    }
    Failure failure;
    if (what == "NEVER") {
      failure.mode = FailMode::kNever;
    } else {
      auto error = LineErrorByName(what);
      if (!error) return "ERR unknown error " + w_.positional[2];
      failure.error = *error;
      failure.mode = reply ? FailMode::kReply : FailMode::kResult;
    }
    // NEVER and REPLY describe an asynchronous completion, so they are refused for synchronous
    // functions; an error name alone is accepted for both lists.
    if (!request && failure.mode != FailMode::kResult) return "ERR " + function + " is not a request";
    p_.failures[function] = failure;
    return "OK";
  }

  std::string Ring() {
    struct Caller {
      std::string ani, dnis, name;
      long long rings = 0;
    } caller{w_.named["ani"], w_.named["dnis"], w_.named["name"], 0};
    if (auto it = w_.named.find("rings"); it != w_.named.end()) {
      auto n = Number(it->second, 1000000);
      if (!n) return "ERR bad rings=";
      caller.rings = *n;
    }
    Provider* p = &p_;
    const std::size_t line = line_;
    Later([p, line, caller] { OfferCall(*p, line, caller.ani, caller.dnis, caller.name, caller.rings); });
    return "OK";
  }

  static void OfferCall(Provider& p, std::size_t line, const std::string& ani, const std::string& dnis,
                        const std::string& name, long long rings) {
    // The action may run long after RING was accepted, so the line index is checked again before
    // indexing.
    if (line >= p.lines.size()) return;  // the devices were unloaded meanwhile
    LineDevice& l = p.lines[line];
    if (l.open_handle == 0) {
      l.audio->Log("ring from " + ani + " unanswered: the line is closed");
      return;
    }
    // Forwarding with zero rings diverts the call before any call object exists; the application
    // sees nothing of it.
    if (!l.forward_to.empty() && l.forward_rings == 0) {
      ++l.forwarded_calls;
      l.audio->Log("call from " + ani + " forwarded to " + l.forward_to);
      return;
    }
    Call& call = p.NewCall(line, Role::kIncoming, ani);
    call.ani = ani;
    call.dnis = dnis;
    call.caller_name = name;
    p.SetState(call, LINECALLSTATE_OFFERING, 0, LINECALLPRIVILEGE_OWNER);
    p.Post(line, call.handle, LINE_CALLINFO, LINECALLINFOSTATE_CALLERID | LINECALLINFOSTATE_CALLEDID, 0, 0);
    // The first ring is sent at once; the following rings are scheduled one kRingPeriod apart.
    RingAgain(p, call.handle, call.epoch, 1, rings);
  }

  // Ring `count` of an offered call, unless it was answered or dropped meanwhile.
  static void RingAgain(Provider& p, HCALL handle, std::uint64_t epoch, long long count, long long rings) {
    Call* call = p.CallByHandle(handle);
    // The epoch guards against a handle that was freed and reused by a new call; an answered or
    // dropped call also stops the ringing.
    if (call == nullptr || call->epoch != epoch || call->state != LINECALLSTATE_OFFERING) return;
    LineDevice& l = p.lines[call->line];
    const bool forwarded = !l.forward_to.empty() && count > l.forward_rings;
    // With rings=2: counts 1 and 2 ring, count 3 exceeds 2 and the call goes idle. With
    // forward_rings=2 the call is forwarded at count 3 instead.
    if (forwarded || (rings > 0 && count > rings)) {
      if (forwarded) {
        ++l.forwarded_calls;
        l.audio->Log("call from " + call->ani + " forwarded to " + l.forward_to);
      }
      p.SetState(*call, LINECALLSTATE_IDLE);
      return;
    }
    call->rings = static_cast<int>(count);
    // The message goes to the line's open handle, with the ring count as the third parameter.
    p.Post(call->line, l.open_handle, LINE_LINEDEVSTATE, LINEDEVSTATE_RINGING, 1, static_cast<std::uintptr_t>(count));
    const std::uint64_t now = call->epoch;
    p.clock.After(kRingPeriod, [&p, handle, now, count, rings] { RingAgain(p, handle, now, count + 1, rings); });
  }

  std::string Digits() {
    if (w_.positional.size() < 3) return "ERR DIGITS <line> <digits>";
    const std::string digits = w_.positional[2];
    // Letters A to D are accepted in either case and passed on as typed.
    if (digits.find_first_not_of("0123456789*#ABCDabcd") != std::string::npos) return "ERR bad digits " + digits;
    Provider* p = &p_;
    const std::size_t line = line_;
    for (std::size_t i = 0; i < digits.size(); ++i) {
      const char digit = digits[i];
      // Every digit is scheduled on the clock, even with no after=: "12#" with after=500 arrives
      // at 500, 600 and 700 ms.
      p_.clock.After(after_ + static_cast<SimTime>(i) * kDigitPeriod, [p, line, digit] {
        for (auto& [handle, call] : p->calls) {
          // Each digit goes to the first connected, monitoring call on the line in map order; with
          // no such call the digit is dropped silently.
          if (call.line != line || call.state != LINECALLSTATE_CONNECTED || !call.monitoring) continue;
          p->Post(line, handle, LINE_MONITORDIGITS, static_cast<unsigned char>(digit), LINEDIGITMODE_DTMF, 0);
          return;
        }
      });
    }
    return "OK";
  }

  std::string Speak() {
    if (w_.positional.size() < 3) return "ERR SPEAK <line> <file>";
    const std::string& path = w_.positional[2];
    auto layout = platform::wave_internal::ReadWavLayout(path);
    if (!layout) return "ERR not a WAVE file: " + path;
    std::ifstream file(path, std::ios::binary);
    // Only the data range that ReadWavLayout found is read; a short read leaves the stream failed
    // and returns an error.
    file.seekg(static_cast<std::streamoff>(layout->offset));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(layout->size));
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) return "ERR cannot read " + path;
    // The shared pointer keeps the line's audio alive for a delayed action even if the devices are
    // unloaded before it runs.
    std::shared_ptr<LineAudio> audio = p_.lines[line_].audio;
    Later([audio, bytes = std::move(bytes)] { audio->Speak(bytes); });
    return "OK";
  }

  std::string Hangup() {
    const std::string party = w_.named["party"];
    Provider* p = &p_;
    const std::size_t line = line_;
    Later([p, line, party] {
      constexpr std::uint32_t kTalking = LINECALLSTATE_CONNECTED | LINECALLSTATE_OFFERING | LINECALLSTATE_ACCEPTED |
                                         LINECALLSTATE_RINGBACK | LINECALLSTATE_PROCEEDING | LINECALLSTATE_BUSY |
                                         LINECALLSTATE_DIALING;
      const std::uint32_t gone = LINECALLSTATE_IDLE | LINECALLSTATE_DISCONNECTED;
      for (auto& [handle, call] : p->calls) {
        if (call.line != line || (call.state & gone) != 0 || call.role == Role::kConference) continue;
        // Without party=, every call in a talking state on the line ends; with party=, only calls
        // with that party end, whatever their state; idle, disconnected and conference calls are
        // left alone.
        if (party.empty() ? (call.state & kTalking) == 0 : call.party != party) continue;
        // An offered call was never answered, so it goes straight to idle instead of disconnected.
        if (call.state == LINECALLSTATE_OFFERING) p->SetState(call, LINECALLSTATE_IDLE);
        else p->SetState(call, LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NORMAL);
      }
    });
    return "OK";
  }

  std::string Status() {
    const LineDevice& l = p_.lines[line_];
    // An empty list prints as "none" so every field of the reply always has a value.
    auto list = [](const std::vector<std::string>& items, const char* separator) {
      std::string text;
      for (const std::string& item : items) text += (text.empty() ? "" : separator) + item;
      return text.empty() ? std::string("none") : text;
    };
    std::vector<std::string> calls, conferences, parked;
    for (const auto& [handle, call] : p_.calls) {
      if (call.line != line_) continue;
      calls.push_back(Hex(handle) + ":" + StateName(call.state) + ":" + RoleName(call.role) + ":" + call.party +
                      (call.secure ? ":secure" : ""));
      // A conference call also lists the parties conferenced into it, joined by "+", unless it has
      // gone idle.
      if (call.role != Role::kConference || call.state == LINECALLSTATE_IDLE) continue;
      std::vector<std::string> members;
      for (const auto& [h, member] : p_.calls)
        if (member.conference == handle && member.state == LINECALLSTATE_CONFERENCED) members.push_back(member.party);
      conferences.push_back(Hex(handle) + ":" + list(members, "+"));
    }
    // Parked calls, transfers and redirects are provider-wide, not filtered by the line.
    for (const auto& [orbit, party] : p_.parked) parked.push_back(orbit + ":" + party);
    std::string text = "OK open=" + std::string(l.open_handle != 0 ? "yes" : "no");
    text += " address=" + l.config.address;
    text += " rings=" + std::to_string(l.num_rings);
    text += " calls=" + list(calls, ",");
    text += " forward=" + (l.forward_to.empty() ? std::string("none") : l.forward_to + "/" + std::to_string(l.forward_rings));
    text += " forwarded=" + std::to_string(l.forwarded_calls);
    text += " conference=" + list(conferences, ",");
    text += " parked=" + list(parked, ",");
    text += " transfers=" + list(p_.transfers, ",");
    text += " redirects=" + list(p_.redirects, ",");
    text += " media=" + Hex(l.last_media_mode);
    text += " digits=" + (l.digits_heard.empty() ? std::string("none") : l.digits_heard);
    text += " tones=" + (l.tones_heard.empty() ? std::string("none") : l.tones_heard);
    return text;
  }

  Provider& p_;
  Words w_;
  // Zero-based index of the line given to RING, DIGITS, SPEAK, HANGUP or STATUS.
  std::size_t line_ = 0;
  // Delay from after=, in SimTime; zero means act immediately.
  SimTime after_ = 0;
};

}  // namespace

std::string ExecuteFarEndCommand(const std::string& command) {
  Words words;
  // Splitting happens before the lock is taken; only the command's execution runs under the
  // provider mutex.
  if (!Split(command, words)) return "ERR unbalanced quotes";
  if (words.positional.empty()) return "ERR empty command";
  Provider& p = Provider::Get();
  std::lock_guard hold(p.mutex);
  // Immediate actions run here while the lock is still held, which is why Later can touch the
  // provider directly.
  return Command(p, std::move(words)).Run();
}

}  // namespace tapisim

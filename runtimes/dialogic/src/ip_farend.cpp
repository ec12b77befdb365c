// The far end's commands for the lines of the IP boards: a raw firmware event, and the
// call's state, coder, peer and media counters in STATUS.
#include <cstdlib>
#include <iterator>

#include "runtimes/dialogic/src/dm3.h"

namespace dlgsim {
namespace {

// Names of the call states in the order of their codes from MNT_EVT_CALL_NULL: a state's name is
// kCallStateNames[state - MNT_EVT_CALL_NULL], so each entry's position must match its code's
// distance from MNT_EVT_CALL_NULL.
constexpr const char* kCallStateNames[] = {
    "Null",      "Accepted",       "Connected", "ConnectedPendXfer", "Delivered",  "Dialing",
    "Disconnected", "DialReady",   "Failed",    "Idle",              "Initiated",  "Offered",
    "Hold",      "OnHoldPendXfer", "Originated", "Proceeding",       "Unknown",    "Alerting"};

// True for MNT_EVT_CALL_NULL and the seventeen codes after it, one for each of the table's
// eighteen names; any other code has no name here.
bool IsCallState(std::uint32_t code) {
  return code >= MNT_EVT_CALL_NULL && code < MNT_EVT_CALL_NULL + std::size(kCallStateNames);
}

// Only coders 2 and 3, the ones the network reports for a connected call, have names; the default
// 0 and any other value show as "none".
const char* CoderName(int coder) {
  switch (coder) {
    case 2: return "pcmu";
    case 3: return "pcma";
    default: return "none";
  }
}

// Base 0 takes decimal, 0x hex or leading-zero octal, so "0x10" and "16" both give 16. Fails on
// empty text or trailing characters. Also fails on a leading minus, which strtoull would otherwise
// wrap to a large value, and on anything above 32 bits.
std::optional<std::uint32_t> Number(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  if (*end != '\0' || text[0] == '-' || v > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

// An absent key reads as an empty string, so callers that must tell absent from empty check
// contains first.
std::string Key(const std::map<std::string, std::string>& keys, const char* key) {
  auto it = keys.find(key);
  return it == keys.end() ? std::string() : it->second;
}

// EVENT <line> <code> [reason] [text=..] [length=n] [error=n] [ani=..] [dnis=..] [name=..] [uui=..]
std::string InjectEvent(Runtime& rt, IpChannel& ch, const std::vector<std::string>& words,
                        const std::map<std::string, std::string>& keys, SimTime at) {
  if (words.size() < 3) return "ERR usage: EVENT <line> <code> [reason]";
  auto code = Number(words[2]);
  if (!code) return "ERR bad event code " + words[2];
  // A missing reason word means 0; a reason word that is given but does not parse is an error.
  std::optional<std::uint32_t> reason = words.size() > 3 ? Number(words[3]) : std::uint32_t{0};
  if (!reason) return "ERR bad reason " + words[3];
  Dm3Event event;
  event.channel = ch.instance + 1;
  event.words[1] = *code;
  event.words[5] = *reason;
  // The two H.245 message codes always carry a body, empty when no text= is given; other codes
  // carry one only when text= is present.
  if (keys.contains("text") || *code == MNT_MSG_H245_NONSTD_CMD || *code == MNT_MSG_H245_USER_INPUT)
    event.h245 = Key(keys, "text");
  if (keys.contains("error")) {
    auto error = Number(Key(keys, "error"));
    if (!error || *error == 0) return "ERR error is a system error code above 0";
    event.error = *error;
  }
  if (keys.contains("length")) {
    auto length = Number(Key(keys, "length"));
    // A length of its own still gives the event an empty body when none was set, so the length
    // always has a body to go with.
    if (!length || *length > 0xFFFF) return "ERR length is 0 to 65535";
    event.h245_length = *length;
    if (!event.h245) event.h245 = std::string();
  }
  std::map<std::uint32_t, std::string> info;
  // The same call-info keys the IP board link fills from a received call's caller id, called user,
  // display name and user-to-user information.
  const std::pair<const char*, std::uint32_t> info_keys[] = {
      {"ani", 0x2000007}, {"dnis", 0x2000002}, {"name", 0x200000E}, {"uui", 34}};
  for (auto [name, key] : info_keys)
    if (keys.contains(name)) info[key] = Key(keys, name);
  // The event and info are copied into the action, which runs at `at` rather than now; the channel
  // is held by reference.
  rt.At(at, [&ch, event, info] {
    Dm3Event e = event;
    const std::uint32_t injected = e.words[1];
    // Only call-state codes move the channel's state, and they do so before delivery; other codes
    // leave it as it is.
    if (IsCallState(injected)) {
      // A call appears when the channel leaves Null.
      if (ch.state == MNT_EVT_CALL_NULL && injected != MNT_EVT_CALL_NULL) {
        ch.call_id = Dm3State().next_call_id++;
        ch.call_info.clear();
      }
      ch.state = injected;
    }
    // An error event goes out without the injected call info and without the call id in word 3.
    if (e.error != 0) {
      DeliverEvent(ch, std::move(e), true);
      return;
    }
    for (const auto& [key, value] : info) ch.call_info[key] = value;
    e.words[3] = ch.call_id;
    DeliverEvent(ch, std::move(e), true);
  });
  return "OK";
}

}  // namespace

bool IsIpLine(const Line* line) { return ChannelOfLine(line) != nullptr; }

// Empty for a line that is not an IP channel; otherwise each word starts with a space. Counters
// stay zero without a running network or a network call.
std::string IpStatusWords(const Line* line) {
  const IpChannel* ch = ChannelOfLine(line);
  if (ch == nullptr) return std::string();
  const char* state = IsCallState(ch->state) ? kCallStateNames[ch->state - MNT_EVT_CALL_NULL] : "Unknown";
  IpMediaCounters counters;
  if (ch->board->network && ch->network_call != 0) counters = ch->board->network->Counters(ch->network_call);
  return std::string(" call=") + state + " coder=" + CoderName(ch->coder) +
         " peer=" + (ch->peer.empty() ? std::string("none") : ch->peer) +
         " rtp_sent=" + std::to_string(counters.packets_sent) +
         " rtp_received=" + std::to_string(counters.packets_received) +
         " rtp_lost=" + std::to_string(counters.packets_lost) + " messages=" + std::to_string(ch->messages);
}

std::optional<std::string> ExecuteIpCommand(Runtime& rt, const std::string& name, Line* line,
                                            const std::vector<std::string>& words,
                                            const std::map<std::string, std::string>& keys, SimTime at) {
  IpChannel* ch = ChannelOfLine(line);
  // Any command other than EVENT gives nullopt, leaving it to other command families; EVENT on a
  // non-IP line gets an error reply.
  if (name != "EVENT") return std::nullopt;
  if (ch == nullptr) return std::string("ERR not an IP line");
  return InjectEvent(rt, *ch, words, keys, at);
}

}  // namespace dlgsim

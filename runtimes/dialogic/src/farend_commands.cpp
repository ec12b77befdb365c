// The far end's text commands: one function a command, found through one table.
// Commands of the board set (LINES, NOW, SCALE, RESET) take the runtime; the others
// name a line as their second word and may be delayed with after=<ms>.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

#include <qrvlx/farend.h>
#include "platform/riff/riff_chunks.h"
#include "runtimes/dialogic/src/bus.h"
#include "runtimes/dialogic/src/dm3.h"
#include "runtimes/dialogic/src/isdn.h"
#include "runtimes/dialogic/src/parm_store.h"
#include "runtimes/dialogic/src/runtime.h"

namespace dlgsim {
namespace {

// Words are the positional parts of a command, keys its key=value options with lowercased keys.
struct Args {
  std::vector<std::string> words;
  std::map<std::string, std::string> keys;
  // An absent key gives def; a value that is not a number gives 0 from strtol.
  long Num(const std::string& key, long def) const {
    auto it = keys.find(key);
    return it == keys.end() ? def : std::strtol(it->second.c_str(), nullptr, 10);
  }
  // A time in milliseconds, false when it is outside 0 .. kMaxMillis: times become
  // microseconds on the simulated clock, and a larger one would overflow it.
  bool Millis(const std::string& key, long def, long& out) const {
    out = Num(key, def);
    return out >= 0 && out <= kMaxMillis;
  }
  // That is 31'622'400'000 ms, or about 3.2e13 microseconds on the simulated clock.
  static constexpr long kMaxMillis = 366L * 24 * 3600 * 1000;  // a year
  static constexpr long kMaxCount = 10000;                      // tone cadences per TONE
  std::string Str(const std::string& key) const {
    auto it = keys.find(key);
    return it == keys.end() ? std::string() : it->second;
  }
};

// Splits on whitespace; double quotes group spaces and are dropped, so "a b"c becomes the word `a
// bc`. A key=value is recognised only from the third word on, so the command and line words are
// never split. A word starting with '=' stays positional, and a repeated key keeps its last value.
// For example, `RING 1 ani=42 rings=3` gives the words RING and 1, and the keys ani and rings.
Args Parse(const std::string& text) {
  Args a;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i >= text.size()) break;
    std::string word;
    bool quoted = false;
    while (i < text.size() && (quoted || !std::isspace(static_cast<unsigned char>(text[i])))) {
      if (text[i] == '"') quoted = !quoted;
      else word += text[i];
      ++i;
    }
    auto eq = word.find('=');
    if (eq != std::string::npos && eq > 0 && a.words.size() >= 2) {
      std::string key = word.substr(0, eq);
      for (auto& ch : key) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      a.keys[key] = word.substr(eq + 1);
    } else {
      a.words.push_back(word);
    }
  }
  return a;
}

// A leading digit means a 1-based line number, so "2" is rt.lines[1] and an out-of-range number
// gives null; any other text is looked up as a channel name.
Line* FindLine(Runtime& rt, const std::string& what) {
  if (what.empty()) return nullptr;
  if (std::isdigit(static_cast<unsigned char>(what[0]))) {
    long n = std::strtol(what.c_str(), nullptr, 10);
    if (n >= 1 && n <= static_cast<long>(rt.lines.size())) return rt.lines[static_cast<std::size_t>(n - 1)];
    return nullptr;
  }
  Chan* c = rt.FindChan(what);
  return c != nullptr ? c->line.get() : nullptr;
}

std::string Abcd(unsigned bits) {
  std::string s;
  for (int i = 3; i >= 0; --i) s += (bits >> i) & 1 ? '1' : '0';
  return s;
}

const char* StateName(FarState s) {
  switch (s) {
    case FarState::kIdle: return "idle";
    case FarState::kRinging: return "ringing";
    case FarState::kConnected: return "connected";
    default: return "hungup";
  }
}

// A stale call, where gen moved on or the line left ringing, ends the chain. Example: rings=3 with
// DXCH_RINGCNT 2 rings at 0, 6 and 12 s and sends DE_RINGS once, on the second ring; at 18 s index
// 3 reaches rings_wanted and DE_RNGOFF is sent.
void Ring(Line* l, std::uint64_t gen, int index) {
  Runtime& rt = Runtime::Get();
  if (l->gen != gen || l->state != FarState::kRinging) return;
  if (index >= l->rings_wanted) {
    // The caller gives up.
    l->state = FarState::kIdle;
    SendCst(l->chan, DE_RNGOFF, 0, DM_RNGOFF);
    return;
  }
  ++l->rings_done;
  auto it = l->params.find(DXCH_RINGCNT);
  // A missing or non-positive ring count counts as 1.
  long wanted = it != l->params.end() && it->second > 0 ? it->second : 1;
  if (l->rings_done == wanted) SendCst(l->chan, DE_RINGS, l->callid ? 1 : 0, DM_RINGS);
  rt.At(rt.Now() + 6'000'000, [l, gen, index] { Ring(l, gen, index + 1); });
}

// Names match in any letter case; anything else must be a whole decimal number, so "12x" is
// rejected.
bool ParseOutcome(const std::string& s, long& cpterm) {
  static const std::pair<const char*, long> names[] = {
      {"busy", CR_BUSY},       {"noanswer", CR_NOANS},         {"noringback", CR_NORB},
      {"connected", CR_CNCT},  {"intercept", CR_CEPT},          {"stopped", CR_STOPD},
      {"nodialtone", CR_NODIALTONE}, {"fax", CR_FAXTONE}};
  for (auto& [name, code] : names)
    if (strcasecmp(s.c_str(), name) == 0) {
      cpterm = code;
      return true;
    }
  char* end = nullptr;
  cpterm = std::strtol(s.c_str(), &end, 10);
  return end != s.c_str() && *end == '\0';
}

// A command for one line, due at the simulated moment `at`.
struct LineCommand {
  Runtime& rt;
  const Args& a;
  Line* l;
  SimTime at;
};

std::string MillisRangeError(const char* what) {
  return std::string("ERR ") + what + " must be 0 to " + std::to_string(Args::kMaxMillis) + " ms";
}

std::string Lines(Runtime& rt, const Args&) { return "OK " + std::to_string(rt.lines.size()); }

std::string Now(Runtime& rt, const Args&) { return "OK " + std::to_string(rt.Now() / 1000); }

// A word that strtod cannot parse becomes 0 and goes to SetScale like any other value. The current
// scale is replied either way.
std::string Scale(Runtime& rt, const Args& a) {
  if (a.words.size() > 1) {
    double f = std::strtod(a.words[1].c_str(), nullptr);
    if (!rt.SetScale(f)) return "ERR scale must be above 0 and at most 1000000";
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "OK %g", rt.Scale());
  return buf;
}

std::string Parm(Runtime& rt, const Args& a) {
  if (a.words.size() < 3) return "ERR usage: PARM <device> <n>";
  return ParmReply(rt, a.words[1], a.words[2]);
}

std::string Reset(Runtime& rt, const Args&) {
  rt.Reset();
  return "OK";
}

// Builds a one-line reply; audio shows "none" while first_audio_ms is negative, and the capture
// directory may be created by this call.
std::string Status(const LineCommand& c) {
  Line* l = c.l;
  return std::string("OK hook=") + (l->offhook ? "off" : "on") + " state=" + StateName(l->state) +
         " tx=" + Abcd(l->tx_bits) + " rx=" + Abcd(l->rx_bits) + " dialled=" + l->dialled +
         " captures=" + std::to_string(l->captures) + " " + RouteStatus(l) +
         " audio=" + (l->first_audio_ms < 0 ? std::string("none") : std::to_string(l->first_audio_ms)) +
         " dir=" + CaptureDir(l) +
         (IsIsdnLine(l) ? IsdnStatusWords(l) : std::string()) + IpStatusWords(l);
}

// Caller-ID fields change at once, not at `at`, and callid is true when any of them is given. At
// `at`, bumping gen cancels an older ring chain. A T1/E1 line is seized with rx bits 1100; any
// other line starts ringing at once with index 0.
std::string RingCommand(const LineCommand& c) {
  Line* l = c.l;
  l->ani = c.a.Str("ani");
  l->dnis = c.a.Str("dnis");
  l->caller_name = c.a.Str("name");
  l->callid = !l->ani.empty() || !l->dnis.empty() || !l->caller_name.empty();
  l->rings_wanted = static_cast<int>(c.a.Num("rings", 10));
  if (l->rings_wanted < 1) return "ERR rings must be at least 1";
  c.rt.At(c.at, [l] {
    ++l->gen;
    l->state = FarState::kRinging;
    l->rings_done = 0;
    if (l->dti) {
      SetRxBits(l, 0xC);  // A and B on: seizure
      return;
    }
    Ring(l, l->gen, 0);
  });
  return "OK";
}

// Bumping gen cancels a pending speech end and ring chain. On T1/E1 a connected call becomes
// hungup, anything else idle, and the rx bits clear. On other lines a connected, off-hook call
// drops loop current, a ringing one sends DE_RNGOFF, and any other state is left alone.
std::string Hangup(const LineCommand& c) {
  c.rt.At(c.at, [l = c.l] {
    ++l->gen;
    l->speech.clear();
    l->speech_start = l->speech_end = -1;
    if (l->dti) {
      if (l->state == FarState::kConnected) l->state = FarState::kHungUp;
      else l->state = FarState::kIdle;
      SetRxBits(l, 0);
      return;
    }
    if (l->state == FarState::kConnected && l->offhook) {
      l->state = FarState::kHungUp;
      OnLoopDrop(l);
    } else if (l->state == FarState::kRinging) {
      l->state = FarState::kIdle;
      SendCst(l->chan, DE_RNGOFF, 0, DM_RNGOFF);
    }
  });
  return "OK";
}

// Every digit is checked before any is scheduled. The digits are 100 ms apart, so "12#" lands at
// 0, 100 and 200 ms after `at`. type=mf picks MF; anything else picks DTMF.
std::string Digits(const LineCommand& c) {
  if (c.a.words.size() < 3) return "ERR missing digits";
  char type = strcasecmp(c.a.Str("type").c_str(), "mf") == 0 ? DG_MF : DG_DTMF;
  const std::string& digits = c.a.words[2];
  for (char d : digits)
    if (!std::strchr("0123456789*#ABCDabcd", d)) return std::string("ERR not a digit: ") + d;
  for (std::size_t i = 0; i < digits.size(); ++i)
    c.rt.At(c.at + static_cast<SimTime>(i) * 100'000, [l = c.l, d = digits[i], type] { OnDigit(l, d, type); });
  return "OK";
}

// The whole file is read into memory. Without a RIFF header, the data is taken at the rate= value
// (8000 by default) with tag 7 and 8 bits.
std::string Speak(const LineCommand& c) {
  const Args& a = c.a;
  if (a.words.size() < 3) return "ERR missing file";
  std::ifstream in(a.words[2], std::ios::binary);
  if (!in) return "ERR cannot read " + a.words[2];
  std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  long rate = a.Num("rate", 8000);
  int tag = 7, bits = 8;  // headerless speech is taken as mu-law
  if (data.size() >= 12 && std::memcmp(data.data(), "RIFF", 4) == 0) {
    // The data chunk of a WAVE file, at the byte rate of a "fmt " chunk before it.
    auto read_at = [&data](std::int64_t at, std::uint8_t* buffer, std::size_t count) -> std::int64_t {
      const auto from = static_cast<std::size_t>(at);
      const std::size_t n = from < data.size() ? std::min(count, data.size() - from) : 0;
      std::copy_n(data.begin() + static_cast<long>(from), n, buffer);
      return static_cast<std::int64_t>(n);
    };
    const auto size = static_cast<std::int64_t>(data.size());
    auto chunk = platform::riff::FindChunk(read_at, 12, size, platform::riff::kData);
    if (!chunk) return "ERR no data chunk in " + a.words[2];
    // The fmt chunk is searched for only in front of the data chunk's header. Its byte-rate field,
    // at offset 8, becomes the rate, so length comes out in microseconds: 16000 bytes at 8000 give
    // 2'000'000.
    auto fmt = platform::riff::FindChunk(read_at, 12, chunk->dataStart - 8, platform::riff::kFmt);
    if (fmt && fmt->size >= 16 && fmt->dataStart + 16 <= size) {
      const std::uint8_t* f = &data[static_cast<std::size_t>(fmt->dataStart)];
      rate = static_cast<long>(platform::riff::Get32(f + 8));
      tag = f[0] | (f[1] << 8);
      bits = f[14] | (f[15] << 8);
    }
    // Data is clipped to the end of the file when the chunk claims more.
    const auto end = static_cast<std::size_t>(std::min(size, chunk->dataStart + chunk->size));
    data = std::vector<std::uint8_t>(data.begin() + static_cast<long>(chunk->dataStart),
                                     data.begin() + static_cast<long>(end));
  }
  if (rate <= 0) return "ERR bad rate";
  const SimTime at = c.at;
  SimTime length = static_cast<SimTime>(data.size()) * 1'000'000 / rate;
  c.rt.At(at, [l = c.l, data = std::move(data), rate, tag, bits, at, length]() mutable {
    l->speech = std::move(data);
    l->speech_rate = static_cast<int>(rate);
    l->speech_tag = tag;
    l->speech_bits = bits;
    l->speech_start = at;
    l->speech_end = at + length;
    OnSpeech(l, true);
    std::uint64_t gen = l->gen;
    Runtime::Get().At(at + length, [l, gen, end = at + length] {
      // The end is reported only if no HANGUP or later SPEAK changed gen or speech_end in between.
      if (l->gen == gen && l->speech_end == end) OnSpeech(l, false);
    });
  });
  return "OK";
}

std::string OutcomeCommand(const LineCommand& c) {
  const Args& a = c.a;
  if (a.words.size() < 3) return "ERR missing outcome";
  const bool standing = a.words.size() > 3 && strcasecmp(a.words[3].c_str(), "standing") == 0;
  if (a.words.size() > 3 && !standing) return "ERR unknown word " + a.words[3];
  // "standing" selects the standing outcome; without it the next outcome is set, and "none" clears
  // the chosen one.
  std::optional<Outcome>& slot = standing ? c.l->standing_outcome : c.l->next_outcome;
  if (strcasecmp(a.words[2].c_str(), "none") == 0) {
    slot.reset();
    return "OK";
  }
  Outcome o;
  if (!ParseOutcome(a.words[2], o.cpterm)) return "ERR unknown outcome " + a.words[2];
  o.conntype = a.Num("conntype", CON_PVD);
  long delay = 0;
  if (!a.Millis("delay", 4000, delay)) return MillisRangeError("delay");
  // The delay defaults to 4000 ms and is stored in microseconds.
  o.delay = delay * 1000;
  slot = o;
  return "OK";
}

std::string Answer(const LineCommand& c) {
  c.rt.At(c.at, [l = c.l] { OnFarEndAnswer(l); });
  return "OK";
}

std::string Tone(const LineCommand& c) {
  const Args& a = c.a;
  long f1 = a.Num("f1", 0), f2 = a.Num("f2", 0), on = 0, off = 0;
  if (!a.Millis("on", 0, on) || !a.Millis("off", 0, off)) return MillisRangeError("on and off");
  // A cadenced tone repeats 4 times by default, a steady one once; count is range-checked before
  // f1.
  long count = a.Num("count", off > 0 ? 4 : 1);
  if (count < 0 || count > Args::kMaxCount) return "ERR count must be 0 to " + std::to_string(Args::kMaxCount);
  if (f1 <= 0) return "ERR f1 missing";
  if (f1 > 4000 || f2 < 0 || f2 > 4000 || on < 0 || off < 0 || count < 1) return "ERR bad tone";
  const SimTime at = c.at;
  // Example: on=500 off=500 with the default count of 4 is heard for 4'000'000 µs; a steady tone
  // with on=0 lasts 500 ms.
  SimTime heard = off > 0 ? (on + off) * count * 1000 : std::max(on, 500L) * 1000;
  // The tone's audio, towards the board: what call progress analysis listens to.
  LineTone tone;
  tone.shape.f1 = static_cast<unsigned>(f1);
  tone.shape.f2 = static_cast<unsigned>(f2);
  // Both tone levels are fixed at -13.
  tone.shape.level1 = tone.shape.level2 = -13;
  tone.shape.on_ms = static_cast<int>(on);
  tone.shape.off_ms = static_cast<int>(off);
  tone.start = at;
  tone.end = at + heard;
  c.rt.At(at, [l = c.l, tone] {
    l->tone = tone;
    ++l->tone_version;
  });
  // The tone is reported once it has been heard in full, with its on and off times in
  // microseconds.
  c.rt.At(at + heard, [l = c.l, f1, f2, on, off, count] {
    OnTone(l, static_cast<unsigned>(f1), static_cast<unsigned>(f2), on * 1000, off * 1000,
           static_cast<int>(count));
  });
  return "OK";
}

std::string Bits(const LineCommand& c) {
  const Args& a = c.a;
  if (!c.l->dti) return "ERR not a T1/E1 line";
  if (a.words.size() < 3 || a.words[2].size() != 4 || a.words[2].find_first_not_of("01") != std::string::npos)
    return "ERR bits are four of 0 and 1 (ABCD)";
  // The word is read as binary, so "1100" gives 12, which is A and B on.
  unsigned bits = static_cast<unsigned>(std::strtoul(a.words[2].c_str(), nullptr, 2));
  c.rt.At(c.at, [l = c.l, bits] { SetRxBits(l, bits); });
  return "OK";
}

std::string Wink(const LineCommand& c) {
  c.rt.At(c.at, [l = c.l] {
    // T1/E1 lines get a signalling wink event; other lines get a call-status wink.
    if (l->dti) SendSig(l, DTMM_WINK);
    else SendCst(l->chan, DE_WINK, 0, DM_WINK);
  });
  return "OK";
}

// One command: a board-set command has `board_set`, a line command `line`.
struct Command {
  std::string_view name;
  std::string (*board_set)(Runtime&, const Args&);
  std::string (*line)(const LineCommand&);
};

// Names match exactly after being uppercased. PARM is a board-set entry, so its second word names
// a device, not a line.
constexpr Command kCommands[] = {
    {"LINES", Lines, nullptr},         {"NOW", Now, nullptr},         {"SCALE", Scale, nullptr},
    {"RESET", Reset, nullptr},         {"STATUS", nullptr, Status},   {"RING", nullptr, RingCommand},
    {"HANGUP", nullptr, Hangup},       {"DIGITS", nullptr, Digits},   {"SPEAK", nullptr, Speak},
    {"OUTCOME", nullptr, OutcomeCommand}, {"ANSWER", nullptr, Answer}, {"TONE", nullptr, Tone},
    {"BITS", nullptr, Bits},           {"WINK", nullptr, Wink},       {"PARM", Parm, nullptr},
};

}  // namespace

std::string ExecuteFarEndCommand(Runtime& rt, const std::string& text) {
  Args a = Parse(text);
  if (a.words.empty()) return "ERR empty command";
  std::string name = a.words[0];
  for (auto& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  const auto* command = std::find_if(std::begin(kCommands), std::end(kCommands),
                                     [&](const Command& c) { return c.name == name; });
  // EVENT has no table entry and is served only by the IP handler; other unknown names pass only
  // as ISDN commands.
  const bool ip_only = command == std::end(kCommands) && name == "EVENT";
  const bool isdn_only = command == std::end(kCommands) && IsIsdnCommand(name);
  if (command == std::end(kCommands) && !isdn_only && !ip_only) return "ERR unknown command " + name;
  if (!isdn_only && !ip_only && command->board_set != nullptr) return command->board_set(rt, a);

  if (a.words.size() < 2) return "ERR missing line";
  Line* l = FindLine(rt, a.words[1]);
  if (l == nullptr) return "ERR no line " + a.words[1];
  long after = 0;
  if (!a.Millis("after", 0, after)) return MillisRangeError("after");
  // `after` delays the command: at is now plus after * 1000 microseconds.
  const SimTime at = rt.Now() + after * 1000;
  // The ISDN and then the IP handler see every line command first, and either may answer even for
  // names in the table.
  if (auto reply = ExecuteIsdnCommand(rt, name, l, a.words, a.keys, at)) return *reply;
  if (auto reply = ExecuteIpCommand(rt, name, l, a.words, a.keys, at)) return *reply;
  if (isdn_only) return "ERR not an ISDN line";
  return command->line({rt, a, l, at});
}

}  // namespace dlgsim

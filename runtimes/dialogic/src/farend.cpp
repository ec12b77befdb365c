// The far end of every simulated line: the text commands that drive callers, the
// capture of what the program plays, and the control socket that serves the commands
// to other processes.
#include "farend.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <strings.h>

#include "runtimes/dialogic/src/api.h"
#include "runtimes/dialogic/src/wavefile.h"

namespace dlgsim {
namespace {

std::filesystem::path RootDir() {
  std::filesystem::path root;
  if (const char* env = std::getenv("QRVLX_ROOT"); env != nullptr && *env != '\0') {
    root = env;
  } else {
    const char* home = std::getenv("HOME");
    root = std::filesystem::path(home != nullptr ? home : "/tmp") / ".qrvlx";
  }
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  auto canonical = std::filesystem::weakly_canonical(root, ec);
  return ec ? root : canonical;
}

std::uint64_t Fnv1a64(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

std::string Hex16(std::uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

// The name the machine's kernel objects use for kind "sock", name "dialogic.farend".
std::string SocketName() {
  const std::string name = "dialogic.farend";
  std::string readable;
  for (char c : name) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    readable += plain ? c : '_';
  }
  return "qrvlx." + Hex16(Fnv1a64(RootDir().string())).substr(0, 12) + ".sock." + readable + "." +
         Hex16(Fnv1a64(name));
}

struct Args {
  std::vector<std::string> words;
  std::map<std::string, std::string> keys;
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
  static constexpr long kMaxMillis = 366L * 24 * 3600 * 1000;  // a year
  static constexpr long kMaxCount = 10000;                      // tone cadences per TONE
  std::string Str(const std::string& key) const {
    auto it = keys.find(key);
    return it == keys.end() ? std::string() : it->second;
  }
};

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
  long wanted = it != l->params.end() && it->second > 0 ? it->second : 1;
  if (l->rings_done == wanted) SendCst(l->chan, DE_RINGS, l->callid ? 1 : 0, DM_RINGS);
  rt.At(rt.Now() + 6'000'000, [l, gen, index] { Ring(l, gen, index + 1); });
}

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

std::string Execute(Runtime& rt, const std::string& text) {
  Args a = Parse(text);
  if (a.words.empty()) return "ERR empty command";
  std::string cmd = a.words[0];
  for (auto& ch : cmd) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  SimTime now = rt.Now();

  if (cmd == "LINES") return "OK " + std::to_string(rt.lines.size());
  if (cmd == "NOW") return "OK " + std::to_string(now / 1000);
  if (cmd == "SCALE") {
    if (a.words.size() > 1) {
      double f = std::strtod(a.words[1].c_str(), nullptr);
      if (!rt.SetScale(f)) return "ERR scale must be above 0 and at most 1000000";
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "OK %g", rt.Scale());
    return buf;
  }
  if (cmd == "RESET") {
    rt.Reset();
    return "OK";
  }

  static const char* const kLineCommands[] = {"STATUS", "RING", "HANGUP", "DIGITS", "SPEAK",
                                              "OUTCOME", "ANSWER", "TONE", "BITS", "WINK"};
  if (std::find(std::begin(kLineCommands), std::end(kLineCommands), cmd) == std::end(kLineCommands))
    return "ERR unknown command " + cmd;
  if (a.words.size() < 2) return "ERR missing line";
  Line* l = FindLine(rt, a.words[1]);
  if (l == nullptr) return "ERR no line " + a.words[1];
  long after = 0;
  if (!a.Millis("after", 0, after)) return "ERR after must be 0 to " + std::to_string(Args::kMaxMillis) + " ms";
  SimTime at = now + after * 1000;

  if (cmd == "STATUS") {
    return std::string("OK hook=") + (l->offhook ? "off" : "on") + " state=" + StateName(l->state) +
           " tx=" + Abcd(l->tx_bits) + " rx=" + Abcd(l->rx_bits) + " dialled=" + l->dialled +
           " captures=" + std::to_string(l->captures) + " dir=" + CaptureDir(l);
  }
  if (cmd == "RING") {
    l->ani = a.Str("ani");
    l->dnis = a.Str("dnis");
    l->caller_name = a.Str("name");
    l->callid = !l->ani.empty() || !l->dnis.empty() || !l->caller_name.empty();
    l->rings_wanted = static_cast<int>(a.Num("rings", 10));
    if (l->rings_wanted < 1) return "ERR rings must be at least 1";
    rt.At(at, [l] {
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
  if (cmd == "HANGUP") {
    rt.At(at, [l] {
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
  if (cmd == "DIGITS") {
    if (a.words.size() < 3) return "ERR missing digits";
    char type = strcasecmp(a.Str("type").c_str(), "mf") == 0 ? DG_MF : DG_DTMF;
    const std::string& digits = a.words[2];
    for (char d : digits)
      if (!std::strchr("0123456789*#ABCDabcd", d)) return std::string("ERR not a digit: ") + d;
    for (std::size_t i = 0; i < digits.size(); ++i)
      rt.At(at + static_cast<SimTime>(i) * 100'000, [l, d = digits[i], type] { OnDigit(l, d, type); });
    return "OK";
  }
  if (cmd == "SPEAK") {
    if (a.words.size() < 3) return "ERR missing file";
    std::ifstream in(a.words[2], std::ios::binary);
    if (!in) return "ERR cannot read " + a.words[2];
    std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    long rate = a.Num("rate", 8000);
    if (data.size() >= 12 && std::memcmp(data.data(), "RIFF", 4) == 0) {
      // The data chunk of a WAVE file, at its own byte rate.
      std::size_t pos = 12;
      bool found = false;
      while (pos + 8 <= data.size()) {
        std::uint32_t size = data[pos + 4] | (data[pos + 5] << 8) | (data[pos + 6] << 16) |
                             (static_cast<std::uint32_t>(data[pos + 7]) << 24);
        if (std::memcmp(&data[pos], "fmt ", 4) == 0 && size >= 12 && pos + 20 <= data.size())
          rate = data[pos + 16] | (data[pos + 17] << 8) | (data[pos + 18] << 16) |
                 (static_cast<long>(data[pos + 19]) << 24);
        if (std::memcmp(&data[pos], "data", 4) == 0) {
          std::size_t end = std::min<std::size_t>(data.size(), pos + 8 + size);
          data = std::vector<std::uint8_t>(data.begin() + static_cast<long>(pos) + 8,
                                           data.begin() + static_cast<long>(end));
          found = true;
          break;
        }
        // In 64 bits: a size near 4 GiB would wrap a 32-bit sum to 0 and never move on.
        pos += 8 + std::size_t{size} + (size & 1);
      }
      if (!found) return "ERR no data chunk in " + a.words[2];
    }
    if (rate <= 0) return "ERR bad rate";
    SimTime length = static_cast<SimTime>(data.size()) * 1'000'000 / rate;
    rt.At(at, [l, data = std::move(data), rate, at, length]() mutable {
      l->speech = std::move(data);
      l->speech_rate = static_cast<int>(rate);
      l->speech_start = at;
      l->speech_end = at + length;
      OnSpeech(l, true);
      std::uint64_t gen = l->gen;
      Runtime::Get().At(at + length, [l, gen, end = at + length] {
        if (l->gen == gen && l->speech_end == end) OnSpeech(l, false);
      });
    });
    return "OK";
  }
  if (cmd == "OUTCOME") {
    if (a.words.size() < 3) return "ERR missing outcome";
    const bool standing = a.words.size() > 3 && strcasecmp(a.words[3].c_str(), "standing") == 0;
    if (a.words.size() > 3 && !standing) return "ERR unknown word " + a.words[3];
    std::optional<Outcome>& slot = standing ? l->standing_outcome : l->next_outcome;
    if (strcasecmp(a.words[2].c_str(), "none") == 0) {
      slot.reset();
      return "OK";
    }
    Outcome o;
    if (!ParseOutcome(a.words[2], o.cpterm)) return "ERR unknown outcome " + a.words[2];
    o.conntype = a.Num("conntype", CON_PVD);
    long delay = 0;
    if (!a.Millis("delay", 4000, delay)) return "ERR delay must be 0 to " + std::to_string(Args::kMaxMillis) + " ms";
    o.delay = delay * 1000;
    slot = o;
    return "OK";
  }
  if (cmd == "ANSWER") {
    rt.At(at, [l] { OnFarEndAnswer(l); });
    return "OK";
  }
  if (cmd == "TONE") {
    long f1 = a.Num("f1", 0), f2 = a.Num("f2", 0), on = 0, off = 0;
    if (!a.Millis("on", 0, on) || !a.Millis("off", 0, off))
      return "ERR on and off must be 0 to " + std::to_string(Args::kMaxMillis) + " ms";
    long count = a.Num("count", off > 0 ? 4 : 1);
    if (count < 0 || count > Args::kMaxCount) return "ERR count must be 0 to " + std::to_string(Args::kMaxCount);
    if (f1 <= 0) return "ERR f1 missing";
    if (f1 > 4000 || f2 < 0 || f2 > 4000 || on < 0 || off < 0 || count < 1) return "ERR bad tone";
    SimTime heard = off > 0 ? (on + off) * count * 1000 : std::max(on, 500L) * 1000;
    // The tone's audio, towards the board: what call progress analysis listens to.
    LineTone tone;
    tone.shape.f1 = static_cast<unsigned>(f1);
    tone.shape.f2 = static_cast<unsigned>(f2);
    tone.shape.level1 = tone.shape.level2 = -13;
    tone.shape.on_ms = static_cast<int>(on);
    tone.shape.off_ms = static_cast<int>(off);
    tone.start = at;
    tone.end = at + heard;
    rt.At(at, [l, tone] {
      l->tone = tone;
      ++l->tone_version;
    });
    rt.At(at + heard, [l, f1, f2, on, off, count] {
      OnTone(l, static_cast<unsigned>(f1), static_cast<unsigned>(f2), on * 1000, off * 1000,
             static_cast<int>(count));
    });
    return "OK";
  }
  if (cmd == "BITS") {
    if (!l->dti) return "ERR not a T1/E1 line";
    if (a.words.size() < 3 || a.words[2].size() != 4 || a.words[2].find_first_not_of("01") != std::string::npos)
      return "ERR bits are four of 0 and 1 (ABCD)";
    unsigned bits = static_cast<unsigned>(std::strtoul(a.words[2].c_str(), nullptr, 2));
    rt.At(at, [l, bits] { SetRxBits(l, bits); });
    return "OK";
  }
  if (cmd == "WINK") {
    rt.At(at, [l] {
      if (l->dti) SendSig(l, DTMM_WINK);
      else SendCst(l->chan, DE_WINK, 0, DM_WINK);
    });
    return "OK";
  }
  return "ERR unknown command " + cmd;
}

void ServeClient(int fd) {
  std::string buffer;
  char chunk[4096];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    buffer.append(chunk, static_cast<std::size_t>(n));
    if (buffer.size() > 65536) break;  // no command is that long
    std::size_t nl;
    while ((nl = buffer.find('\n')) != std::string::npos) {
      std::string line = buffer.substr(0, nl);
      buffer.erase(0, nl + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      char reply[1024];
      qrvlx_farend_command(line.c_str(), reply, sizeof reply);
      std::string out = std::string(reply) + "\n";
      if (write(fd, out.data(), out.size()) < 0) return;
    }
  }
}

}  // namespace

// Received bits change: tell the program's T1/E1 devices.
void SetRxBits(Line* l, unsigned bits) {
  unsigned old = l->rx_bits;
  l->rx_bits = bits & 0xF;
  unsigned short data = 0;
  for (int i = 0; i < 4; ++i) {
    unsigned mask = 8u >> i;
    if ((old & mask) == (l->rx_bits & mask)) continue;
    data |= static_cast<unsigned short>((l->rx_bits & mask) ? (0x11 << i) : (0x110 << i));
  }
  if (data != 0) SendSig(l, data);
}

std::string CaptureDir(Line* line) {
  // Worked out once per line and machine root: captures are made while the runtime's
  // lock is held, and finding the root takes several system calls.
  const char* env = std::getenv("QRVLX_ROOT");
  std::string root_key = env != nullptr ? env : "";
  if (line->capture_dir.empty() || line->capture_root != root_key) {
    std::error_code ec;
    auto dir = RootDir() / "farend" / ("line" + std::to_string(line->number));
    std::filesystem::create_directories(dir, ec);
    if (ec) return std::string();
    line->capture_dir = dir.string();
    line->capture_root = root_key;
  }
  return line->capture_dir;
}

std::string CaptureAudio(Line* line, const char* kind, const std::vector<std::int16_t>& samples) {
  if (!Runtime::Get().capture) return std::string();
  std::string dir = CaptureDir(line);
  if (dir.empty()) return std::string();
  char name[40];
  std::snprintf(name, sizeof name, "%04d-%s.wav", ++line->captures, kind);
  std::ofstream out(dir + "/" + name, std::ios::binary | std::ios::trunc);
  const auto bytes = static_cast<std::uint32_t>(samples.size() * sizeof(std::int16_t));
  const auto header = WaveHeader(1, kAudioRate, 16, bytes);
  out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
  // WAVE data is little-endian, as the samples are in memory here.
  out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(bytes));
  return out ? std::string(name) : std::string();
}

void CaptureLog(Line* line, const std::string& text) {
  if (!Runtime::Get().capture) return;
  std::string dir = CaptureDir(line);
  if (dir.empty()) return;
  if (FILE* f = std::fopen((dir + "/capture.log").c_str(), "a")) {
    std::fprintf(f, "%lld %s\n", static_cast<long long>(Runtime::Get().Now() / 1000), text.c_str());
    std::fclose(f);
  }
}

void StartControlSocket() {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string name = SocketName();
  std::memcpy(addr.sun_path + 1, name.data(), std::min(name.size(), sizeof addr.sun_path - 2));
  auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  // Another process of this machine root may already serve the far end.
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(fd, 8) != 0) {
    close(fd);
    return;
  }
  std::thread([fd] {
    for (;;) {
      int client = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      ucred cred{};
      socklen_t cl = sizeof cred;
      // Abstract sockets have no file permissions: serve only this user (and root).
      if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &cred, &cl) != 0 ||
          (cred.uid != geteuid() && cred.uid != 0)) {
        close(client);
        continue;
      }
      std::thread([client] {
        ServeClient(client);
        close(client);
      }).detach();
    }
  }).detach();
}

}  // namespace dlgsim

using namespace dlgsim;

DLGSIM_API int qrvlx_farend_command(const char* command, char* reply, size_t reply_size) {
  std::string out;
  {
    Call c;
    out = command != nullptr ? Execute(c.rt, command) : "ERR no command";
  }
  if (reply != nullptr && reply_size > 0) std::snprintf(reply, reply_size, "%s", out.c_str());
  return out.rfind("OK", 0) == 0 ? 0 : -1;
}

DLGSIM_API long long qrvlx_farend_now_ms(void) {
  Call c;
  return c.rt.Now() / 1000;
}

DLGSIM_API double qrvlx_farend_time_scale(void) {
  Call c;
  return c.rt.Scale();
}

DLGSIM_API int qrvlx_farend_set_time_scale(double factor) {
  Call c;
  return c.rt.SetScale(factor) ? 0 : -1;
}

DLGSIM_API long long qrvlx_farend_event_latency_ns(void) {
  if (!have_current_event) return -1;
  return std::chrono::duration_cast<std::chrono::nanoseconds>(RealClock::now() - current_event.due).count();
}

DLGSIM_API long long qrvlx_farend_event_time_ms(void) {
  return have_current_event ? current_event.at / 1000 : -1;
}

DLGSIM_API long long qrvlx_farend_event_queue_ns(void) {
  if (!have_current_event) return -1;
  return std::chrono::duration_cast<std::chrono::nanoseconds>(RealClock::now() - current_event.posted).count();
}

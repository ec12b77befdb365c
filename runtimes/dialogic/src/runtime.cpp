// The simulated board set's core: clock, scheduler and event threads, devices, the
// board configuration and time-slot routing.
#include "runtimes/dialogic/src/runtime.h"

#include "runtimes/dialogic/src/dm3.h"
#include "runtimes/dialogic/src/isdn.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace dlgsim {
namespace {

// The root is QRVLX_ROOT if set and non-empty, else $HOME/.qrvlx, else /tmp/.qrvlx.
std::filesystem::path MachineRootDir() {
  std::filesystem::path root;
  if (const char* env = std::getenv("QRVLX_ROOT"); env != nullptr && *env != '\0') {
    root = env;
  } else {
    const char* home = std::getenv("HOME");
    root = std::filesystem::path(home != nullptr ? home : "/tmp") / ".qrvlx";
  }
  return root;
}

// "2" runs the simulated clock twice as fast. An empty, non-numeric, zero or negative value gives
// 1.0, and a value above kMaxTimeScale is clamped to it.
double ScaleFromEnvironment() {
  if (const char* env = std::getenv("QRVLX_TIME_SCALE"); env != nullptr && *env != '\0') {
    char* end = nullptr;
    double v = std::strtod(env, &end);
    // A larger factor than the clock can carry runs as fast as it can.
    if (end != env && v > 0) return std::min(v, kMaxTimeScale);
  }
  return 1.0;
}

// Strips leading and trailing whitespace; unsigned char keeps isspace defined for bytes above 127.
std::string Trim(std::string s) {
  auto not_space = [](unsigned char c) { return !std::isspace(c); };
  s.erase(s.begin(), std::find_if(s.begin(), s.end(), not_space));
  s.erase(std::find_if(s.rbegin(), s.rend(), not_space).base(), s.end());
  return s;
}

}  // namespace

Runtime& Runtime::Get() {
  // Never destroyed: the threads run until the process ends, and handlers may still
  // be called while static objects of the program are being destroyed.
  static Runtime* runtime = [] {
    auto* r = new Runtime();
    // The control socket starts once, after the runtime exists.
    StartControlSocket();
    return r;
  }();
  return *runtime;
}

Runtime::Runtime() : scale_(ScaleFromEnvironment()), base_real_(RealClock::now()) {
  // Capture is off only when QRVLX_CAPTURE is exactly "0"; any other value leaves it on.
  if (const char* env = std::getenv("QRVLX_CAPTURE"); env != nullptr && std::strcmp(env, "0") == 0)
    capture = false;
  // Boards are loaded before the threads start, so the threads never see an empty board set.
  LoadBoards();
  std::thread([this] { SchedulerLoop(); }).detach();
  std::thread([this] { EventLoop(); }).detach();
}

// While a timer runs, the simulated clock reads the moment the timer was due: what it
// does happens at that moment even when the machine was slow to run it.
thread_local SimTime timer_time = -1;

SimTime Runtime::Now() const {
  // Inside a timer callback the clock is frozen at that timer's due time.
  if (timer_time >= 0) return timer_time;
  auto real = RealClock::now() - base_real_;
  // Real time elapsed since the last rebase, times the scale. For example, at scale 10, one real
  // second adds 10,000,000 µs.
  double us = std::chrono::duration<double, std::micro>(real).count() * scale_;
  return base_sim_ + static_cast<SimTime>(us);
}

RealClock::time_point Runtime::RealAt(SimTime t) const {
  // The inverse of Now(): at scale 10, a time 10 s of simulation ahead is 1 s of real time ahead.
  double us = static_cast<double>(t - base_sim_) / scale_;
  return base_real_ + std::chrono::duration_cast<RealClock::duration>(
                          std::chrono::duration<double, std::micro>(us));
}

bool Runtime::SetScale(double factor) {
  // The negated test also rejects NaN.
  if (!(factor > 0) || factor > kMaxTimeScale) return false;
  SimTime now = Now();
  // Rebasing both clocks at the current simulated time keeps the clock continuous when the rate
  // changes.
  base_real_ = RealClock::now();
  base_sim_ = now;
  scale_ = factor;
  // Wakes the scheduler so that it recomputes its real deadline at the new rate.
  timer_cv_.notify_all();
  return true;
}

void Runtime::At(SimTime t, std::function<void()> fn) {
  // The scheduler only needs waking when the new timer is due before the one it is waiting for.
  bool earliest = timers_.empty() || t < timers_.top().at;
  timers_.push(Timer{t, timer_seq_++, std::move(fn)});
  if (earliest) timer_cv_.notify_one();
}

extern thread_local std::unique_lock<std::mutex>* scheduler_lock;

void Runtime::SchedulerLoop() {
  // The scheduler holds mu except while waiting, so every timer callback runs under mu.
  std::unique_lock lock(mu);
  scheduler_lock = &lock;
  for (;;) {
    if (timers_.empty()) {
      timer_cv_.wait(lock);
      continue;
    }
    SimTime due = timers_.top().at;
    // After any wake-up (timeout, new timer, scale change or spurious) the loop re-checks the
    // earliest timer.
    if (Now() < due) {
      timer_cv_.wait_until(lock, RealAt(due));
      continue;
    }
    // Run everything due. A timer callback may add timers; those due now run too.
    Timer t = timers_.top();
    timers_.pop();
    timer_time = t.at;
    t.fn();
    // Reset so that code outside a timer reads the running clock again.
    timer_time = -1;
  }
}

void Runtime::Post(long dev, long type, const void* data, std::size_t len, SimTime due) {
  Event e;
  e.dev = dev;
  e.type = type;
  if (len > 0) e.data.assign(static_cast<const std::uint8_t*>(data),
                             static_cast<const std::uint8_t*>(data) + len);
  e.at = due;
  // The real due time is fixed now; a later SetScale does not change it.
  e.due = RealAt(due);
  e.posted = RealClock::now();
  events_.push_back(std::move(e));
  event_cv_.notify_one();
}

thread_local Event current_event;
thread_local bool have_current_event = false;

void Runtime::EventLoop() {
  std::unique_lock lock(mu);
  event_thread_ = std::this_thread::get_id();
  for (;;) {
    // Events are taken in the order they were posted.
    event_cv_.wait(lock, [this] { return !events_.empty(); });
    Event e = std::move(events_.front());
    events_.pop_front();
    std::vector<EVTHDLRTYP> call;
    // Matching handlers are collected under the lock and called after it is released, so a handler
    // can call into the runtime without deadlocking on mu.
    for (const Handler& h : handlers) {
      bool dev_ok = h.dev == EV_ANYDEV || h.dev == e.dev;
      bool evt_ok = h.evt == static_cast<unsigned long>(EV_ANYEVT) ||
                    h.evt == static_cast<unsigned long>(e.type);
      if (dev_ok && evt_ok) call.push_back(h.fn);
    }
    if (call.empty()) {
      unclaimed.push_back(std::move(e));
      // Events with no handler are kept for waiters; past 4096 the oldest is dropped.
      if (unclaimed.size() > 4096) unclaimed.pop_front();
      unclaimed_cv.notify_all();
      continue;
    }
    // The flag and counter let AwaitRunningHandlers tell when this dispatch is over.
    dispatching_ = true;
    ++dispatches_;
    lock.unlock();
    current_event = std::move(e);
    have_current_event = true;
    for (EVTHDLRTYP fn : call) fn(0);
    lock.lock();
    dispatching_ = false;
    dispatch_done_.notify_all();
  }
}

void Runtime::AwaitRunningHandlers() {
  // On the event thread itself, waiting would block the thread that has to finish the dispatch.
  if (std::this_thread::get_id() == event_thread_) return;
  // The call under way now, not any later one: the loop may begin the next at once.
  const std::uint64_t running = dispatches_;
  // Waits with mu held by the caller. If the count was 5 and the loop finishes that dispatch and
  // starts the 6th, dispatches_ != 5 ends the wait even though dispatching_ is true again.
  dispatch_done_.wait(mu, [&] { return !dispatching_ || dispatches_ != running; });
}

Device* Runtime::Dev(int handle) {
  // Unknown and closed handles both give nullptr.
  auto it = devices_.find(handle);
  return it == devices_.end() ? nullptr : it->second.get();
}

// Names compare case-insensitively and the first match is returned.
Chan* Runtime::FindChan(const std::string& name) {
  for (auto& b : boards)
    for (auto& c : b->chans)
      if (strcasecmp(c->name.c_str(), name.c_str()) == 0) return c.get();
  return nullptr;
}

Board* Runtime::FindBoard(const std::string& name) {
  for (auto& b : boards)
    if (strcasecmp(b->name.c_str(), name.c_str()) == 0) return b.get();
  return nullptr;
}

int Runtime::Open(const std::string& name, bool dti) {
  auto dev = std::make_unique<Device>();
  // The board name is tried first. The family must match `dti`, so Open("dtiB1T1", false) fails
  // with -1.
  if (Board* b = FindBoard(name); b != nullptr && b->dti == dti) {
    dev->board = b;
  } else if (Chan* c = FindChan(name); c != nullptr && c->board->dti == dti) {
    dev->chan = c;
  } else {
    return -1;
  }
  dev->dti = dti;
  dev->name = dev->board ? dev->board->name : dev->chan->name;
  // Handles only grow and are not reused after Close.
  dev->handle = next_handle_++;
  int h = dev->handle;
  devices_[h] = std::move(dev);
  return h;
}

bool Runtime::Close(int handle) {
  auto it = devices_.find(handle);
  if (it == devices_.end()) return false;
  Device* d = it->second.get();
  // Only the operation started through this handle ends with it: another handle of
  // the channel may have one running.
  if (d->chan && d->chan->voice && d->chan->voice->op && d->chan->voice->op->handle == handle) StopOp(d, false);
  // Handlers of a closed device go with it.
  std::erase_if(handlers, [handle](const Handler& h) { return h.dev == handle; });
  // Handlers are removed before the device so none of them can be matched to a handle that no
  // longer exists.
  devices_.erase(it);
  // When Close returns, any handler dispatch running on another thread has finished.
  AwaitRunningHandlers();
  return true;
}

std::vector<Device*> Runtime::DevicesOf(const Chan* chan) {
  std::vector<Device*> out;
  for (auto& [h, d] : devices_)
    if (d->chan == chan) out.push_back(d.get());
  return out;
}

Line* Runtime::LineOfVoice(Voice* v) {
  // A negative listen slot means the voice hears nothing.
  if (v->listen_slot < 0) return nullptr;
  // The voice's own channel line is checked before the scan of all lines.
  if (Line* own = v->chan->line.get(); own != nullptr && own->tx_slot == v->listen_slot) return own;
  for (Line* l : lines)
    if (l->tx_slot == v->listen_slot) return l;
  return nullptr;
}

// "pcm, alaw, mulaw, adpcm" (any of them, any case): the data formats of a board.
static std::vector<unsigned> ParseFormats(const std::string& text) {
  // Unknown words are ignored and repeated ones are kept, so "pcm,PCM" lists PCM twice.
  static const std::pair<const char*, unsigned> kNames[] = {
      {"pcm", DATA_FORMAT_PCM}, {"alaw", DATA_FORMAT_ALAW}, {"mulaw", DATA_FORMAT_MULAW},
      {"adpcm", DATA_FORMAT_DIALOGIC_ADPCM}};
  std::vector<unsigned> formats;
  std::string word;
  std::istringstream in(text);
  while (std::getline(in, word, ',')) {
    word = Trim(word);
    for (const auto& [name, code] : kNames)
      if (strcasecmp(word.c_str(), name) == 0) formats.push_back(code);
  }
  return formats;
}

void Runtime::LoadBoards() {
  ResetDm3();
  boards.clear();
  lines.clear();
  // Slots are numbered from 0 again in load order.
  next_slot_ = 0;
  // Sections [VoiceN], [DTIN] and [IPLinkN] of the board-set file, in file order.
  struct Section {
    std::string name;
    std::map<std::string, std::string> keys;
  };
  std::vector<Section> sections;
  std::ifstream in(MachineRootDir() / "windows" / "dialogic.ini");
  std::string text;
  while (std::getline(in, text)) {
    // ';' starts a comment anywhere on a line, values included.
    if (auto semi = text.find(';'); semi != std::string::npos) text.resize(semi);
    text = Trim(text);
    if (text.empty()) continue;
    if (text.front() == '[' && text.back() == ']') {
      sections.push_back({Trim(text.substr(1, text.size() - 2)), {}});
    } else if (auto eq = text.find('='); eq != std::string::npos && !sections.empty()) {
      std::string key = Trim(text.substr(0, eq));
      // Keys are lower-cased; values keep their case, so analog compares against "0" exactly.
      for (auto& ch : key) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      sections.back().keys[key] = Trim(text.substr(eq + 1));
    }
  }
  // A missing or empty file gives one voice board with four analog channels.
  if (sections.empty()) sections.push_back({"Voice1", {{"channels", "4"}, {"analog", "1"}}});

  auto number = [](const std::map<std::string, std::string>& keys, const char* key, int def) {
    auto it = keys.find(key);
    if (it == keys.end()) return def;
    // atoi: a non-numeric, zero or negative value falls back to the default.
    int v = std::atoi(it->second.c_str());
    return v > 0 ? v : def;
  };
  int voice_boards = 0, dti_boards = 0;
  std::vector<Line*> dti_lines;
  std::vector<std::map<std::string, std::string>> ip_sections;
  for (const Section& s : sections) {
    // Only the first three letters choose the kind, in any case. Numbers in section names are
    // ignored: boards are numbered by order in the file.
    std::string kind = s.name.substr(0, 3);
    for (auto& ch : kind) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (kind == "ipl") {
      ip_sections.push_back(s.keys);
      continue;
    }
    auto board = std::make_unique<Board>();
    if (kind == "voi") {
      board->name = "dxxxB" + std::to_string(++voice_boards);
      auto it = s.keys.find("analog");
      // A voice board is analog unless analog=0.
      board->analog = it == s.keys.end() || it->second != "0";
      if (auto formats = s.keys.find("formats"); formats != s.keys.end()) board->formats = ParseFormats(formats->second);
      auto fax = s.keys.find("fax");
      board->fax = fax != s.keys.end() && fax->second == "1";
      // At most 240 channels per board.
      int count = std::min(number(s.keys, "channels", 4), 240);
      for (int i = 1; i <= count; ++i) {
        auto chan = std::make_unique<Chan>();
        chan->name = board->name + "C" + std::to_string(i);
        chan->board = board.get();
        chan->number = i;
        chan->voice = std::make_unique<Voice>();
        chan->voice->chan = chan.get();
        // Each voice takes a slot and its analog line the next one, so channel 1 gets voice slot 0
        // and line slot 1.
        chan->voice->tx_slot = next_slot_++;
        // Speed steps run from -50 to -5 and from 5 to 50, volume steps from -20 to -2 and from 2
        // to 20. For example, k=0 gives speed decrease -5*10 = -50 and increase 5.
        for (int k = 0; k < 10; ++k) {
          chan->voice->speed.decrease[k] = static_cast<char>(-5 * (10 - k));
          chan->voice->speed.increase[k] = static_cast<char>(5 * (k + 1));
          chan->voice->volume.decrease[k] = static_cast<char>(-2 * (10 - k));
          chan->voice->volume.increase[k] = static_cast<char>(2 * (k + 1));
        }
        if (board->analog) {
          chan->line = std::make_unique<Line>();
          chan->line->chan = chan.get();
          chan->line->tx_slot = next_slot_++;
          // The default route: voice and front end of one channel hear each other.
          chan->voice->listen_slot = chan->line->tx_slot;
          chan->line->listen_slot = chan->voice->tx_slot;
          lines.push_back(chan->line.get());
        }
        board->chans.push_back(std::move(chan));
      }
    } else if (kind == "dti") {
      board->name = "dtiB" + std::to_string(++dti_boards);
      board->dti = true;
      auto it = s.keys.find("mode");
      std::string mode = it == s.keys.end() ? "T1" : it->second;
      // E1 and ISDN are recognised in any case; any other mode, or none, is T1.
      board->mode = strcasecmp(mode.c_str(), "E1") == 0     ? DTMD_E1
                    : strcasecmp(mode.c_str(), "ISDN") == 0 ? 0
                                                            : DTMD_T1;
      // The default is 30 time slots for E1 and 24 for T1 and ISDN, capped at 240.
      int count = std::min(number(s.keys, "timeslots", board->mode == DTMD_E1 ? 30 : 24), 240);
      for (int i = 1; i <= count; ++i) {
        auto chan = std::make_unique<Chan>();
        chan->name = board->name + "T" + std::to_string(i);
        chan->board = board.get();
        chan->number = i;
        chan->line = std::make_unique<Line>();
        chan->line->chan = chan.get();
        chan->line->dti = true;
        chan->line->tx_slot = next_slot_++;
        // DTI lines are held aside so that every analog line comes before them in `lines`.
        dti_lines.push_back(chan->line.get());
        board->chans.push_back(std::move(chan));
      }
    } else {
      // A section of another kind is skipped and its board discarded.
      continue;
    }
    boards.push_back(std::move(board));
  }
  lines.insert(lines.end(), dti_lines.begin(), dti_lines.end());
  // The IP boards' lines come last, so that adding one leaves the others' numbers.
  LoadIpBoards(lines, ip_sections, next_slot_);
  // Line numbers are 1-based and follow the order of `lines`.
  for (std::size_t i = 0; i < lines.size(); ++i) lines[i]->number = static_cast<int>(i + 1);
}

void Runtime::Reset() {
  // Handles are collected first because Close erases from devices_.
  std::vector<int> open;
  for (auto& [h, d] : devices_) open.push_back(h);
  // Closing every handle first stops their operations before the board set is rebuilt.
  for (int h : open) Close(h);
  ResetIsdn();
  handlers.clear();
  unclaimed.clear();
  // Timers of the old boards must not run against the new ones.
  timers_ = {};
  ResetCpaTones();
  LoadBoards();
}

int Fail(Device* d, long err) {
  if (d != nullptr) {
    // Records the error on the device for later queries; the -1 lets callers return this result
    // directly.
    d->lasterr = err;
    d->errmsg = ErrorText(err);
  }
  return -1;
}

const char* ErrorText(long err) {
  switch (err) {
    case EDX_NOERROR: return "No Error";
    case EDX_SYSTEM: return "System error";
    case EDX_FWERROR: return "Firmware error";
    case EDX_TIMEOUT: return "Function timed out";
    case EDX_BADIOTT: return "Invalid entry in the DX_IOTT";
    case EDX_BADTPT: return "Invalid entry in the DV_TPT";
    case EDX_BADPARM: return "Invalid parameter";
    case EDX_BADDEV: return "Invalid device descriptor";
    case EDX_BADPROD: return "Function not supported on this board";
    case EDX_BUSY: return "Device is already busy";
    case EDX_IDLE: return "Device is idle";
    case EDX_NOSUPPORT: return "Data format not supported";
    case EDX_XPBPARM: return "Invalid XPB parameter";
    case EDX_BADWAVEFILE: return "Bad wave file";
    case EDX_TONEID: return "Bad tone template ID";
    case EDX_SVADJBLKS: return "Invalid number of speed/volume adjustment blocks";
    case EDX_SVMTRANGE: return "Entry in speed/volume table out of range";
    case EDX_SVMTSIZE: return "Invalid speed/volume table size";
    case EDX_DIGTYPE: return "Invalid digit type";
    case EDX_NOTIMP: return "Function not implemented";
    case EDX_CLIDINFO: return "Caller ID information not available";
    case EDX_CLIDBLK: return "Caller ID blocked";
    case EDX_CLIDOOA: return "Caller out of area";
    default: return "Unknown error";
  }
}

}  // namespace dlgsim

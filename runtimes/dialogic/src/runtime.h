// The simulated Dialogic board set: boards, channels, lines, devices, the simulated
// clock, the scheduler thread (timer heap) and the event thread.
//
// One process-wide lock guards all of it. The scheduler thread runs timers (operation
// ends, data transfers, far-end actions) under the lock; completions are queued as
// events and handed to the registered handlers by the event thread without the lock,
// so a handler may call any runtime function, synchronous ones included.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <queue>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dtilib.h"
#include "dxxxlib.h"
#include "runtimes/dialogic/src/call_progress.h"
#include "runtimes/dialogic/src/tone_audio.h"
#include "srllib.h"

namespace dlgsim {

using SimTime = std::int64_t;  // simulated microseconds

// The bytes of one transfer buffer for a dx_setchxfercnt identifier (0 to 4): 16 KB
// halved at each step, 1 KB for 4.
constexpr long TransferBufferBytes(int id) { return 16384L >> std::clamp(id, 0, 4); }
using RealClock = std::chrono::steady_clock;

struct Voice;
struct Line;
struct Chan;
struct Op;
struct Mixer;  // bus_mix.cpp

// A tone template of a channel.
struct ToneTemplate {
  unsigned id = 0;
  unsigned f1 = 0, f1dev = 0, f2 = 0, f2dev = 0;
  unsigned on = 0, ondev = 0, off = 0, offdev = 0, repeat = 0;  // 10 ms units
  unsigned char digit = 0, digtype = 0;
  bool on_events = false, off_events = false;
};

// A data format as the runtime plays or records it.
struct Format {
  int wave_tag = 0x17;  // 0x17 Dialogic ADPCM, 6 A-law, 7 mu-law, 1 PCM
  int rate = 6000;      // samples per second
  int bits = 4;
  int BytesPerSecond() const { return rate * bits / 8; }
  std::uint8_t SilenceByte() const {
    switch (wave_tag) {
      case 6: return 0xD5;
      case 7: return 0xFF;
      case 1: return bits == 8 ? 0x80 : 0x00;
      default: return 0x80;  // ADPCM: alternating zero-step nibbles
    }
  }
};

// The termination conditions of one operation, read from its DV_TPT.
struct Terms {
  int maxdtmf = 0;
  bool maxdtmf_use = false;
  unsigned digmask = 0;
  bool digmask_level = false;
  SimTime maxsil = 0, maxnosil = 0, maxtime = 0, iddtime = 0;
  bool lcoff = false, lcoff_level = false;
  std::vector<unsigned> tones;  // tone-on ids
};

// One piece of a transfer list.
struct Segment {
  int type = IO_DEV;
  int fd = -1;
  char* buf = nullptr;
  long offset = 0;
  long length = -1;  // -1: to the end
};

// What a thread waiting for a synchronous operation watches.
struct SyncState {
  bool done = false;
  bool failed = false;
};

// What one line hears of a play: a capture file of the bytes that reached it.
struct PlayCapture {
  PlayCapture() = default;
  PlayCapture(PlayCapture&& o) noexcept : line(o.line), fd(std::exchange(o.fd, -1)), name(std::move(o.name)), bytes(o.bytes) {}
  PlayCapture& operator=(PlayCapture&& o) noexcept {
    std::swap(line, o.line);
    std::swap(fd, o.fd);
    std::swap(name, o.name);
    std::swap(bytes, o.bytes);
    return *this;
  }
  ~PlayCapture();
  Line* line = nullptr;
  int fd = -1;
  std::string name;
  long bytes = 0;
};

// A slice of another voice channel's play that reached a recording: the time of its
// first byte, its bytes per simulated second and the bytes.
struct HeardSlice {
  SimTime begin = 0;
  double rate = 0;
  std::vector<std::uint8_t> bytes;
};

// The running operation of a voice channel.
struct Op {
  std::uint64_t id = 0;
  int kind = 0;
  int handle = 0;
  std::shared_ptr<SyncState> sync;
  Terms terms;
  SimTime start = 0;
  // data transfer
  bool play = false, record = false;
  Format fmt;
  std::vector<Segment> segs;
  std::size_t seg = 0;
  long seg_done = 0;
  bool source_ended = false;
  int io_errno = 0;
  // A synchronous play through the application's read function: the calling thread
  // reads the data while it waits, so the application sees its reads on that thread.
  bool caller_reads = false;  // a read or write of the data failed: the operation ends in TDX_ERROR
  long total = -1;  // bytes the source holds, when known
  double rate = 0;  // bytes per simulated second, speed included
  SimTime anchor_t = 0;
  double anchor_bytes = 0;
  long moved = 0;                    // bytes transferred (played to the line or recorded)
  std::uint64_t eod_version = 0, sil_version = 0, idd_version = 0;
  std::vector<PlayCapture> captures;  // one per line hearing the play
  // dx_mreciottdata: the slots whose audio the recording mixes (empty: the slot the
  // channel listens to, byte for byte)
  std::vector<int> mix_slots;
  std::shared_ptr<Mixer> mixer;
  // A recording listening to a playing voice channel: the slices not yet recorded.
  std::deque<HeardSlice> heard_plays;
  long wave_header_at = -1;  // record into a WAVE file: where its header starts
  // digits
  DV_DIGIT* digitp = nullptr;
  int digits_at_start = 0, digits_new = 0;
  // dial
  std::string dial;
  bool callp = false;
  // call progress analysis of what the far end sends back (no outcome chosen)
  CpaLimits cpa_limits;
  std::unique_ptr<CallProgress> cpa;
  SimTime analysis_start = 0;
  std::unique_ptr<ToneStream> heard;  // the far end's tone, positioned at heard_pos
  std::uint64_t heard_version = 0;
  long heard_pos = 0;                 // samples from the tone's start
  // tone
  ToneShape tone;
  int hook = 0;
};

// The voice resource of a channel.
struct Voice {
  Chan* chan = nullptr;
  int tx_slot = -1;
  int listen_slot = -1;
  std::deque<std::pair<char, char>> digits;  // value, type
  unsigned short digtypes = DM_DTMF;
  std::unique_ptr<Op> op;
  long termmsk = 0, trcount = 0, cpterm = 0, conntype = 0, cperror = 0;
  long state = CS_IDLE;  // ATDX_STATE
  // Played bytes read but not yet heard, from ahead_pos on. Kept with the channel so
  // that its memory serves every play.
  std::vector<std::uint8_t> ahead;
  std::size_t ahead_pos = 0;
  std::vector<ToneTemplate> tones;
  DX_SVMT speed{}, volume{};
  int speed_pos = 0, volume_pos = 0;
  std::vector<DX_SVCB> svconds;
  std::map<unsigned long, long> params;
  int xfer_size_id = 4;  // dx_setchxfercnt: TransferBufferBytes
};

enum class FarState { kIdle, kRinging, kConnected, kHungUp };

// What the far end does with a dialled call.
struct Outcome {
  long cpterm = CR_CNCT;
  long conntype = CON_PVD;
  SimTime delay = 4'000'000;
};

// A tone the far end (the network) sends towards the board.
struct LineTone {
  ToneShape shape;
  SimTime start = 0, end = 0;
};

// The phone-line side of a channel: an analog front end or a T1/E1 time slot, with the
// caller behind it.
struct Line {
  Chan* chan = nullptr;
  int number = 0;  // far-end line number
  long long first_audio_ms = -1;  // when the line's latest play first reached it
  bool dti = false;
  int tx_slot = -1, listen_slot = -1;
  bool offhook = false;
  FarState state = FarState::kIdle;
  int rings_wanted = 0, rings_done = 0;
  std::string ani, dnis, caller_name;
  bool callid = false;
  // OUTCOME: one for the next dial, and a standing one for dials without it. With
  // neither, call progress listens to what the far end sends.
  std::optional<Outcome> next_outcome, standing_outcome;
  std::optional<LineTone> tone;
  std::uint64_t tone_version = 0;
  std::string dialled;
  // the caller speaking
  std::vector<std::uint8_t> speech;
  int speech_rate = 8000;        // bytes per second
  int speech_tag = 7, speech_bits = 8;  // its format, when the file told it
  SimTime speech_start = -1, speech_end = -1;
  // T1/E1 bits, ABCD as bits 3..0 of a nibble
  unsigned tx_bits = 0, rx_bits = 0;
  bool sigmod_insert = true;
  std::map<unsigned long, long> params;
  int captures = 0;
  std::string capture_dir, capture_root;  // where captures go, for which QRVLX_ROOT
  std::uint64_t gen = 0;  // call generation: rings, speech and answers of one call
};

struct Board;

// A named channel device (dxxxB1C1 or dtiB1T1): a voice part, a line part, or both.
struct Chan {
  std::string name;
  Board* board = nullptr;
  int number = 0;  // within the board, from 1
  std::unique_ptr<Voice> voice;
  std::unique_ptr<Line> line;
};

struct Board {
  std::string name;  // dxxxB1 / dtiB1
  // Voice: the data formats (DATA_FORMAT_*) its channels play and record; empty: all.
  std::vector<unsigned> formats;
  bool dti = false;
  bool analog = false;
  int mode = 0;  // DTI: DTMD_T1, DTMD_E1, 0 for ISDN
  bool fax = false;  // voice: channels with fax resources (ATFX_CHTYPE)
  std::vector<std::unique_ptr<Chan>> chans;
  std::map<unsigned long, long> params;
};

// An open device handle.
struct Device {
  int handle = 0;
  Board* board = nullptr;  // a board device
  Chan* chan = nullptr;    // a channel device
  bool dti = false;        // opened with dt_open
  unsigned evtmask = 0;    // dx_setevtmsk
  unsigned sigmask = 0;    // dt_setevtmsk(DTG_SIGEVT)
  long lasterr = 0;
  std::string errmsg = "No Error";
  std::string name;
};

struct Event {
  long dev = 0;
  long type = 0;
  std::vector<std::uint8_t> data;
  SimTime at = 0;  // simulated time the event happened
  RealClock::time_point due;
  RealClock::time_point posted;  // when the runtime queued it
};

struct Handler {
  long dev;
  unsigned long evt;
  EVTHDLRTYP fn;
};

struct Timer {
  SimTime at;
  std::uint64_t seq;
  std::function<void()> fn;
  bool operator>(const Timer& o) const { return at != o.at ? at > o.at : seq > o.seq; }
};

// Simulated seconds per real second at most: past a million the simulated clock, a
// 64-bit count of microseconds, overflows within the year the far end may schedule.
inline constexpr double kMaxTimeScale = 1e6;

class Runtime {
 public:
  static Runtime& Get();

  std::mutex mu;
  std::condition_variable sync_cv;  // synchronous operations wait on it

  // Clock.
  SimTime Now() const;
  double Scale() const { return scale_; }
  // False (and the scale unchanged) unless 0 < factor <= kMaxTimeScale.
  bool SetScale(double factor);
  RealClock::time_point RealAt(SimTime t) const;

  // Timers (lock held).
  void At(SimTime t, std::function<void()> fn);

  // Events (lock held): queue one event for handlers of dev.
  void Post(long dev, long type, const void* data, std::size_t len, SimTime due);

  // Devices (lock held).
  Device* Dev(int handle);
  int Open(const std::string& name, bool dti);
  bool Close(int handle);
  std::vector<Device*> DevicesOf(const Chan* chan);

  // Board set (lock held).
  std::vector<std::unique_ptr<Board>> boards;
  std::vector<Line*> lines;  // far-end numbering
  Chan* FindChan(const std::string& name);
  Board* FindBoard(const std::string& name);
  // The line a voice channel hears (on the slot it listens to), if any.
  Line* LineOfVoice(Voice* v);
  int SlotCount() const { return next_slot_; }
  void LoadBoards();
  void Reset();

  std::vector<Handler> handlers;
  // (Lock held.) Returns once the handler call that the event thread has under way,
  // if any, has returned: a handler removed from `handlers` may still be running
  // until then. Nothing to wait for on the event thread itself.
  void AwaitRunningHandlers();
  DX_UIO uio{};
  bool capture = true;

 private:
  Runtime();
  void SchedulerLoop();
  void EventLoop();

  double scale_ = 1.0;
  SimTime base_sim_ = 0;
  RealClock::time_point base_real_;
  std::priority_queue<Timer, std::vector<Timer>, std::greater<>> timers_;
  std::uint64_t timer_seq_ = 0;
  std::condition_variable timer_cv_;
  std::deque<Event> events_;
  std::condition_variable event_cv_;
  std::thread::id event_thread_;
  bool dispatching_ = false;        // the event thread is in handler calls
  std::uint64_t dispatches_ = 0;    // handler calls begun
  std::condition_variable_any dispatch_done_;
  std::map<int, std::unique_ptr<Device>> devices_;
  int next_handle_ = 1;
  int next_slot_ = 0;

 public:
  std::deque<Event> unclaimed;  // events no handler took, for sr_waitevt
  std::condition_variable unclaimed_cv;
};

// The event being handled by this thread (or fetched by sr_waitevt).
extern thread_local Event current_event;
extern thread_local bool have_current_event;

// Sets a device's last error; returns -1 for the caller to return.
int Fail(Device* d, long err);
const char* ErrorText(long err);

// Helpers of the far end (farend.cpp), lock held.
// Runs one far-end text command; the reply, "OK ..." or "ERR ..." (farend_commands.cpp).
std::string ExecuteFarEndCommand(Runtime& rt, const std::string& text);
std::string CaptureDir(Line* line);
void CaptureLog(Line* line, const std::string& text);
// Writes audio the caller hears as the line's next capture, NNNN-<kind>.wav (16-bit
// linear, 8 kHz); returns its file name, empty when capture is off or failed.
std::string CaptureAudio(Line* line, const char* kind, const std::vector<std::int16_t>& samples);
void SetRxBits(Line* line, unsigned bits);
void StartControlSocket();

// Operations (voice_ops.cpp, dial_ops.cpp), lock held.
// Ends the channel's running operation at simulated time `at` with the reason.
void Finish(Voice* v, long termmsk, SimTime at);
// The dial string has been sent: the far end and call progress take over.
void DialDone(Voice* v, std::uint64_t id, SimTime at);
// What starts one operation: its kind (TDX_*), mode (EV_ASYNC / EV_SYNC and format
// bits), and what the kind reads; callers name the fields they give.
struct OpRequest {
  int kind = 0;
  unsigned short mode = 0;
  DV_TPT* tpt = nullptr;          // termination conditions
  DX_IOTT* iott = nullptr;        // play / record: the data
  const DX_XPB* xpb = nullptr;    // play / record: the format, else from the mode
  DV_DIGIT* digits = nullptr;     // get digits: where they go
  const char* dial = nullptr;     // dial / call progress: the dial string
  const DX_CAP* cap = nullptr;    // call progress: its parameters
  const SC_TSINFO* mix = nullptr; // record: the slots to mix
  const TN_GEN* tone = nullptr;   // play tone
  int hook = 0;                   // set hook: the new state
};
int StartOp(Device* d, const OpRequest& request);
int StopOp(Device* d, bool sync);
void OnDigit(Line* line, char digit, char type);
void OnLoopDrop(Line* line);
void OnSpeech(Line* line, bool started);
void OnTone(Line* line, unsigned f1, unsigned f2, SimTime on, SimTime off, int count);
// The far end answers the call it was dialled for (ANSWER, or its chosen outcome).
void OnFarEndAnswer(Line* line);
void SendCst(Chan* chan, unsigned short event, unsigned short data, unsigned mask_bit);
void SendSig(Line* line, unsigned short data);
void OnSpeedChange(Voice* v);

}  // namespace dlgsim

// Operations of a voice channel: play, record (with its beep), get digits, tones, hook
// and wink, and the start of a dial (dial_ops.cpp goes on from there); their
// termination conditions and the events that end them.
//
// Data moves at the rate of the format: a play has transferred (t - start) x rate bytes
// at time t. A pump timer moves the data in slices (about every simulated second, or
// every 100 ms of real time when time runs faster), and the end of an operation moves
// exactly the bytes due at that moment, so transfer counts and recorded sizes are exact.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <qrvlx/farend.h>
#include "runtimes/dialogic/src/bus.h"
#include "runtimes/dialogic/src/dm3.h"
#include "runtimes/dialogic/src/bus_mix.h"
#include "runtimes/dialogic/src/runtime.h"
#include "runtimes/dialogic/src/wavefile.h"

namespace dlgsim {

thread_local std::unique_lock<std::mutex>* scheduler_lock = nullptr;

namespace {

std::uint64_t next_op_id = 1;

unsigned DigitBit(char d) {
  switch (d) {
    case 'D': case 'd': return DM_D;
    case '0': return DM_0;
    case '*': return DM_S;
    case '#': return DM_P;
    case 'A': case 'a': return DM_A;
    case 'B': case 'b': return DM_B;
    case 'C': case 'c': return DM_C;
    default:
      if (d >= '1' && d <= '9') return DM_1 << (d - '1');
      return 0;
  }
}

SimTime Units(const DV_TPT& t) {
  return static_cast<SimTime>(t.tp_length) * ((t.tp_flags & TF_10MS) ? 10'000 : 100'000);
}

bool ReadTerms(const DV_TPT* tpt, Terms& terms) {
  for (int i = 0; tpt != nullptr && i < 256; ++i) {
    const DV_TPT& t = *tpt;
    switch (t.tp_termno) {
      case DX_MAXDTMF:
        terms.maxdtmf = t.tp_length;
        terms.maxdtmf_use = (t.tp_flags & TF_USE) != 0;
        break;
      case DX_DIGMASK:
        terms.digmask = t.tp_length;
        terms.digmask_level = (t.tp_flags & TF_LEVEL) != 0;
        break;
      case DX_MAXSIL: terms.maxsil = Units(t); break;
      case DX_MAXNOSIL: terms.maxnosil = Units(t); break;
      case DX_MAXTIME: terms.maxtime = Units(t); break;
      case DX_IDDTIME: terms.iddtime = Units(t); break;
      case DX_LCOFF:
        terms.lcoff = true;
        terms.lcoff_level = (t.tp_flags & TF_LEVEL) != 0;
        break;
      case DX_TONE:
        if (t.tp_data == DX_TONEON) terms.tones.push_back(t.tp_length);
        break;
      case DX_PMOFF: case DX_PMON: case DX_DIGTYPE: break;
      default: return false;
    }
    if (t.tp_type & IO_EOT) return true;
    tpt = (t.tp_type & IO_LINK) ? t.tp_nextp : tpt + 1;
  }
  return tpt == nullptr;
}

bool ReadIott(const DX_IOTT* iott, std::vector<Segment>& segs) {
  for (int i = 0; iott != nullptr && i < 4096; ++i) {
    Segment s;
    s.type = iott->io_type & (IO_MEM | IO_UIO);
    s.fd = iott->io_fhandle;
    s.buf = iott->io_bufp;
    s.offset = static_cast<long>(iott->io_offset);
    s.length = iott->io_length;
    if (s.type == IO_MEM && (s.buf == nullptr || s.length < 0)) return false;
    segs.push_back(s);
    if (iott->io_type & IO_EOT) return true;
    iott = (iott->io_type & IO_LINK) ? iott->io_nextp : iott + 1;
  }
  return false;
}

bool FormatFromXpb(const DX_XPB& x, Format& f) {
  switch (x.wDataFormat) {
    case DATA_FORMAT_DIALOGIC_ADPCM: f.wave_tag = 0x17; f.bits = 4; break;
    case DATA_FORMAT_ALAW: f.wave_tag = 6; f.bits = 8; break;
    case DATA_FORMAT_MULAW: f.wave_tag = 7; f.bits = 8; break;
    case DATA_FORMAT_PCM:
      f.wave_tag = 1;
      f.bits = x.wBitsPerSample == 16 ? 16 : 8;
      break;
    default: return false;
  }
  switch (x.nSamplesPerSec) {
    case DRT_6KHZ: f.rate = 6000; break;
    case DRT_8KHZ: f.rate = 8000; break;
    case DRT_11KHZ: f.rate = 11025; break;
    default: return false;
  }
  return x.wFileFormat == FILE_FORMAT_VOX || x.wFileFormat == FILE_FORMAT_WAVE;
}

Format FormatFromMode(unsigned short mode) {
  Format f;
  f.rate = (mode & RM_SR8) ? 8000 : 6000;
  if (mode & MD_PCM) {
    f.bits = 8;
    f.wave_tag = (mode & RM_ALAW) ? 6 : 7;
  }
  return f;
}

double SpeedFactor(const Voice* v) {
  int pos = v->speed_pos;
  int pct = pos == 0 ? v->speed.origin
            : pos < 0 ? v->speed.decrease[std::max(0, 10 + pos)]
                      : v->speed.increase[std::min(9, pos - 1)];
  return std::max(0.1, 1.0 + pct / 100.0);
}

Runtime& R() { return Runtime::Get(); }

long BytesAt(const Op& op, SimTime t) {
  double b = op.anchor_bytes + static_cast<double>(t - op.anchor_t) * op.rate / 1e6;
  long n = static_cast<long>(std::floor(b + 1e-9));
  if (op.total >= 0) n = std::min(n, op.total);
  return std::max(n, 0L);
}

SimTime TimeOfBytes(const Op& op, long bytes) {
  double us = (static_cast<double>(bytes) - op.anchor_bytes) * 1e6 / op.rate;
  return op.anchor_t + static_cast<SimTime>(std::ceil(us - 1e-6));
}

void ScheduleEod(Voice* v);

// Reads up to n bytes of the play source. Returns the count; 0 when it has ended.
long ReadSource(Voice* v, Op& op, std::uint8_t* buf, long n) {
  long got = 0;
  while (got < n && op.seg < op.segs.size()) {
    Segment& s = op.segs[op.seg];
    long want = n - got;
    if (s.length >= 0) want = std::min(want, s.length - op.seg_done);
    long r = 0;
    if (want > 0) {
      if (s.type == IO_MEM) {
        std::memcpy(buf + got, s.buf + op.seg_done, static_cast<std::size_t>(want));
        r = want;
      } else if (s.type == IO_UIO) {
        auto fn = R().uio.u_read;
        // Only a thread that may let go of the runtime's lock calls the application: an
        // operation stopped from elsewhere ends with the data already read.
        if (fn == nullptr || scheduler_lock == nullptr) break;
        // The application's read function runs without the runtime's lock.
        std::uint64_t id = op.id;
        std::vector<char> tmp(static_cast<std::size_t>(want));
        if (scheduler_lock != nullptr) scheduler_lock->unlock();
        int rr = fn(s.fd, tmp.data(), static_cast<unsigned>(want));
        if (scheduler_lock != nullptr) scheduler_lock->lock();
        if (!v->op || v->op->id != id) return -1;
        r = std::max(rr, 0);
        std::memcpy(buf + got, tmp.data(), static_cast<std::size_t>(r));
      } else {
        r = pread(s.fd, buf + got, static_cast<std::size_t>(want), s.offset + op.seg_done);
        if (r < 0) {
          op.io_errno = errno;
          r = 0;
        }
      }
    }
    if (r > 0) {
      got += r;
      op.seg_done += r;
    }
    if (r < want || want == 0 || (s.length >= 0 && op.seg_done >= s.length)) {
      if (r < want || want == 0 || op.seg_done >= s.length) {
        if (s.type == IO_DEV && s.fd >= 0)
          lseek(s.fd, s.offset + op.seg_done, SEEK_SET);  // the file is left after the data
        ++op.seg;
        op.seg_done = 0;
      }
    }
  }
  return got;
}

// Bytes of the line's audio for a recording at time t (the caller speaking, or silence).
std::uint8_t HeardByte(Line* line, const Op& op, long index) {
  if (line == nullptr || line->speech.empty()) return op.fmt.SilenceByte();
  double t = static_cast<double>(op.start) + static_cast<double>(index) * 1e6 / op.rate;
  if (t < static_cast<double>(line->speech_start)) return op.fmt.SilenceByte();
  double k = (t - static_cast<double>(line->speech_start)) * line->speech_rate / 1e6;
  auto i = static_cast<std::size_t>(std::floor(k + 1e-6));
  return i < line->speech.size() ? line->speech[i] : op.fmt.SilenceByte();
}

// How far a play's source is read ahead of what is due: a play fed by the program's
// read function one transfer buffer (dx_setchxfercnt), so its data is asked for as the
// channel needs it; a file or memory play two seconds.
long ReadAheadBytes(const Voice* v, const Op& op) {
  if (op.caller_reads) return TransferBufferBytes(v->xfer_size_id);
  return static_cast<long>(op.rate * 2) + 64;
}

// Keeps a slice of the play source read ahead of what is due, so that the end of the
// source is known in time. False when the operation ended while the application read.
bool ReadAhead(Voice* v, long due) {
  Op& op = *v->op;
  std::vector<std::uint8_t>& ahead = v->ahead;
  std::size_t& pos = v->ahead_pos;
  long lookahead = ReadAheadBytes(v, op);
  long have = op.moved + static_cast<long>(ahead.size() - pos);
  if (op.source_ended || have >= due + lookahead) return true;
  if (pos > 0) {
    ahead.erase(ahead.begin(), ahead.begin() + static_cast<long>(pos));
    pos = 0;
  }
  long want = due + lookahead - have;
  // Read into a buffer of this thread: the runtime's lock may be let go meanwhile, and
  // the data becomes part of the play only once it is complete.
  thread_local std::vector<std::uint8_t> chunk;
  if (chunk.size() < static_cast<std::size_t>(want)) chunk.resize(static_cast<std::size_t>(want));
  long got = ReadSource(v, op, chunk.data(), want);
  if (got < 0) return false;
  ahead.insert(ahead.end(), chunk.begin(), chunk.begin() + got);
  if (got < want) {
    op.source_ended = true;
    op.total = op.moved + static_cast<long>(ahead.size());
    ScheduleEod(v);
  }
  return true;
}

// Moves the data due at time t.
bool Transfer(Voice* v, SimTime t) {
  Op& op = *v->op;
  long due = BytesAt(op, t);
  if (op.play) {
    std::vector<std::uint8_t>& ahead = v->ahead;
    std::size_t& pos = v->ahead_pos;
    if (!op.caller_reads) {
      if (!ReadAhead(v, due)) return false;
      if (op.total >= 0) due = std::min(due, op.total);
    }
    long n = std::min<long>(due - op.moved, static_cast<long>(ahead.size() - pos));
    if (n > 0) {
      WritePlayCaptures(op, ahead.data() + pos, n);
      PassPlayToVoices(v, TimeOfBytes(op, op.moved), ahead.data() + pos, n);
      PassPlayToIpLines(v, ahead.data() + pos, n);
      pos += static_cast<std::size_t>(n);
      op.moved += n;
    }
  } else if (op.record) {
    long n = due - op.moved;
    if (n > 0) {
      Line* line = R().LineOfVoice(v);
      // A voice channel playing on the slot listened to: what it played up to now.
      if (Voice* talker = VoiceOnSlot(v->listen_slot); talker != nullptr && talker != v && talker->op &&
                                                       talker->op->play)
        TransferNow(talker);
      // One scratch buffer per thread: fresh allocations of this size cost page faults.
      thread_local std::vector<std::uint8_t> scratch;
      if (scratch.size() < static_cast<std::size_t>(n)) scratch.resize(static_cast<std::size_t>(n));
      std::uint8_t* buf = scratch.data();
      std::memset(buf, op.fmt.SilenceByte(), static_cast<std::size_t>(n));
      if (!op.mix_slots.empty()) {
        MixHeard(op, op.moved, n, buf);
      } else if (line != nullptr && !line->speech.empty()) {
        // Only the bytes that overlap the caller's speech need working out one by one.
        double from = static_cast<double>(line->speech_start - op.start) * op.rate / 1e6 - 1;
        double to = static_cast<double>(line->speech_end - op.start) * op.rate / 1e6 + 1;
        long first = std::max(op.moved, static_cast<long>(std::floor(from)));
        long last = std::min(op.moved + n, static_cast<long>(std::ceil(to)));
        for (long i = first; i < last; ++i) buf[static_cast<std::size_t>(i - op.moved)] = HeardByte(line, op, i);
      }
      if (op.mix_slots.empty()) FillFromPlays(op, op.moved, n, buf);
      const Segment& s = op.segs.front();
      if (s.type == IO_UIO) {
        if (R().uio.u_write) R().uio.u_write(s.fd, reinterpret_cast<char*>(buf), static_cast<unsigned>(n));
      } else if (s.type == IO_MEM) {
        std::memcpy(s.buf + op.moved, buf, static_cast<std::size_t>(n));
      } else {
        long at = s.offset + (op.wave_header_at >= 0 ? kWaveHeaderSize : 0) + op.moved;
        if (pwrite(s.fd, buf, static_cast<std::size_t>(n), at) < 0) {
          // What was written stays; the operation ends in an error.
          op.io_errno = errno;
          op.total = op.moved;
          return true;
        }
        lseek(s.fd, at + n, SEEK_SET);
      }
      op.moved += n;
    }
  }
  return true;
}

SimTime PumpInterval() {
  double real_100ms_in_sim = 100'000.0 * R().Scale();
  return std::max<SimTime>(1'000'000, static_cast<SimTime>(real_100ms_in_sim));
}

void Pump(Voice* v, std::uint64_t id) {
  if (!v->op || v->op->id != id) return;
  SimTime now = R().Now();
  if (!Transfer(v, now)) return;
  if (!v->op || v->op->id != id) return;
  if (v->op->record && v->op->io_errno != 0) {
    Finish(v, TM_ERROR, now);
    return;
  }
  R().At(now + PumpInterval(), [v, id] { Pump(v, id); });
}

void ScheduleEod(Voice* v) {
  Op& op = *v->op;
  if (op.total < 0) return;
  std::uint64_t id = op.id, version = ++op.eod_version;
  SimTime at = std::max(TimeOfBytes(op, op.total), op.start);
  R().At(at, [v, id, version, at] {
    if (v->op && v->op->id == id && v->op->eod_version == version) Finish(v, TM_EOD, at);
  });
}

void ScheduleSilence(Voice* v, Line* line) {
  Op& op = *v->op;
  if (op.terms.maxsil <= 0 && op.terms.maxnosil <= 0) return;
  SimTime now = R().Now();
  bool speaking = line != nullptr && line->speech_start >= 0 && line->speech_start <= now &&
                  now < line->speech_end;
  std::uint64_t id = op.id, version = ++op.sil_version;
  SimTime at = 0;
  long reason = 0;
  if (!speaking && op.terms.maxsil > 0) {
    SimTime since = op.start;
    if (line != nullptr && line->speech_end >= 0 && line->speech_end <= now)
      since = std::max(since, line->speech_end);
    at = since + op.terms.maxsil;
    reason = TM_MAXSIL;
  } else if (speaking && op.terms.maxnosil > 0) {
    at = std::max(op.start, line->speech_start) + op.terms.maxnosil;
    reason = TM_MAXNOSIL;
  } else {
    return;
  }
  R().At(at, [v, id, version, reason, at] {
    if (v->op && v->op->id == id && v->op->sil_version == version) Finish(v, reason, at);
  });
}

void PostCompletion(Voice* v, const Op& op, SimTime at) {
  std::uint32_t data = static_cast<std::uint32_t>(v->termmsk);
  R().Post(op.handle, op.kind, &data, sizeof data, at);
}

}  // namespace

void Finish(Voice* v, long termmsk, SimTime at) {
  if (!v->op) return;
  Op& op = *v->op;
  if (op.play || op.record) {
    if (op.play && op.source_ended) at = std::min(at, std::max(op.start, TimeOfBytes(op, op.total)));
    Transfer(v, at);
    if (!v->op || &op != v->op.get()) return;
    v->trcount = op.moved;
  }
  if (op.play) ClosePlayCaptures(v);
  if (op.record && op.wave_header_at >= 0) {
    const Segment& s = op.segs.front();
    auto header = WaveHeader(op.fmt.wave_tag, op.fmt.rate, op.fmt.bits, static_cast<std::uint32_t>(op.moved));
    if (pwrite(s.fd, header.data(), header.size(), op.wave_header_at) < 0) {
      // Nothing to add: the data is in place and the caller learns the count.
    }
  }
  if (op.kind == TDX_GETDIG && op.digitp != nullptr) {
    std::size_t n = v->digits.size();
    if (op.terms.maxdtmf > 0) n = std::min<std::size_t>(n, static_cast<std::size_t>(op.terms.maxdtmf));
    std::memset(op.digitp, 0, sizeof(DV_DIGIT));
    for (std::size_t i = 0; i < n; ++i) {
      op.digitp->dg_value[i] = v->digits.front().first;
      op.digitp->dg_type[i] = v->digits.front().second;
      v->digits.pop_front();
    }
    v->trcount = static_cast<long>(n);
  }
  if (op.kind == TDX_PLAYTONE && R().capture) {
    for (Line* hearing : LinesHearing(v->tx_slot)) {
      const std::string name =
          CaptureAudio(hearing, "tone", SynthesizeTone(op.tone, static_cast<long>((at - op.start) / kSampleUs)));
      CaptureLog(hearing, "tone " + std::to_string(op.tone.f1) + " " + std::to_string(op.tone.f2) + " " +
                              std::to_string((at - op.start) / 1000) + " " + name);
    }
  }
  v->termmsk = termmsk;
  v->state = CS_IDLE;
  std::unique_ptr<Op> done = std::move(v->op);
  if (done->sync) {
    done->sync->done = true;
    done->sync->failed = done->io_errno != 0;
    if (done->sync->failed) v->termmsk = TM_ERROR;
    R().sync_cv.notify_all();
  } else if (done->io_errno != 0) {
    if (Device* d = R().Dev(done->handle)) Fail(d, EDX_SYSTEM);
    v->termmsk = TM_ERROR;
    std::uint32_t data = static_cast<std::uint32_t>(done->io_errno);
    R().Post(done->handle, TDX_ERROR, &data, sizeof data, at);
  } else {
    PostCompletion(v, *done, at);
  }
}

namespace {

void FinishLater(Voice* v, long termmsk) {
  // Ends at the moment it started: nothing is transferred.
  std::uint64_t id = v->op->id;
  SimTime now = v->op->start;
  R().At(now, [v, id, termmsk, now] {
    if (v->op && v->op->id == id) Finish(v, termmsk, now);
  });
}

void HookDone(Voice* v, std::uint64_t id, SimTime at) {
  if (!v->op || v->op->id != id) return;
  Line* line = v->chan->line.get();
  if (line != nullptr) {
    bool off = v->op->hook == DX_OFFHOOK;
    if (off != line->offhook) CaptureLog(line, off ? "hook off" : "hook on");
    line->offhook = off;
    if (off && line->state == FarState::kRinging) {
      line->state = FarState::kConnected;
      ++line->gen;  // no more rings
    }
    if (!off) {
      line->state = FarState::kIdle;
      line->speech.clear();
      line->speech_start = line->speech_end = -1;
      line->tone.reset();  // the network stops its tone when the board hangs up
      ++line->gen;         // what was pending for the call ends with it
    }
  }
  Finish(v, TM_NORMTERM, at);
}

// The beep before a recording: the caller hears it, then the recording starts.
void SendRecordBeep(Voice* v, Op& op) {
  const SimTime length = static_cast<SimTime>(QRVLX_FAREND_BEEP_MS) * 1000;
  for (Line* line : LinesHearing(v->tx_slot)) {
    if (!R().capture) break;
    ToneShape beep;
    beep.f1 = QRVLX_FAREND_BEEP_HZ;
    const std::string name = CaptureAudio(line, "beep", SynthesizeTone(beep, static_cast<long>(length / kSampleUs)));
    CaptureLog(line, "beep " + std::to_string(QRVLX_FAREND_BEEP_HZ) + " " + std::to_string(QRVLX_FAREND_BEEP_MS) +
                         " " + name);
  }
  op.start += length;
}

// The data transfer of a play or record: segments, format, length and rate; a WAVE
// play skips to its data, a WAVE record writes its header first. 0 or an EDX_ error.
long PrepareTransfer(Voice* v, Op& op, const OpRequest& request) {
  if (request.iott == nullptr || !ReadIott(request.iott, op.segs) || op.segs.empty()) return EDX_BADIOTT;
  op.play = request.kind == TDX_PLAY;
  op.record = request.kind == TDX_RECORD;
  if (request.xpb != nullptr) {
    if (!FormatFromXpb(*request.xpb, op.fmt)) return EDX_XPBPARM;
    const std::vector<unsigned>& formats = v->chan->board->formats;
    if (!formats.empty() && std::find(formats.begin(), formats.end(), request.xpb->wDataFormat) == formats.end())
      return EDX_XPBPARM;
  } else {
    op.fmt = FormatFromMode(request.mode);
  }
  Segment& first = op.segs.front();
  if (request.xpb != nullptr && request.xpb->wFileFormat == FILE_FORMAT_WAVE && first.type == IO_DEV) {
    if (op.play) {
      // A WAVE file plays its data chunk; an offset inside the data plays from there.
      WaveInfo info;
      if (ReadWaveInfo(first.fd, first.offset, info)) {
        first.offset = info.data_offset;
        if (first.length < 0 || first.length > info.data_size) first.length = info.data_size;
      }
    } else {
      op.wave_header_at = first.offset;
    }
  }
  if (op.play) {
    op.caller_reads = op.sync != nullptr &&
                      std::any_of(op.segs.begin(), op.segs.end(), [](const Segment& g) { return g.type == IO_UIO; });
    long total = 0;
    for (const Segment& s : op.segs) {
      if (s.type == IO_UIO) { total = -1; break; }
      long len = s.length;
      if (len < 0 && s.type == IO_DEV) {
        off_t size = lseek(s.fd, 0, SEEK_END);
        if (size < 0) return EDX_BADIOTT;
        len = std::max<long>(0, static_cast<long>(size) - s.offset);
      }
      total += len;
    }
    op.total = total;
    op.rate = op.fmt.BytesPerSecond() * SpeedFactor(v);
  } else {
    op.rate = op.fmt.BytesPerSecond();
    if (first.length >= 0) op.total = first.length;
    if (op.wave_header_at >= 0) {
      auto header = WaveHeader(op.fmt.wave_tag, op.fmt.rate, op.fmt.bits, 0);
      if (pwrite(first.fd, header.data(), header.size(), first.offset) < 0) return EDX_SYSTEM;
    }
  }
  if (op.record && request.mix != nullptr) {
    for (unsigned long i = 0; i < request.mix->sc_numts; ++i)
      op.mix_slots.push_back(static_cast<int>(request.mix->sc_tsarrayp[i]));
    op.mixer = MakeMixer(op.fmt);
  }
  if (op.record && (request.mode & RM_TONE)) SendRecordBeep(v, op);
  op.anchor_t = op.start;
  v->ahead.clear();
  v->ahead_pos = 0;
  return 0;
}

// What the other kinds take from the request. 0 or an EDX_ error.
long PrepareKind(Voice* v, Op& op, const OpRequest& request) {
  switch (request.kind) {
    case TDX_PLAY:
    case TDX_RECORD:
      return PrepareTransfer(v, op, request);
    case TDX_GETDIG:
      op.digitp = request.digits;
      return 0;
    case TDX_DIAL:
    case TDX_CALLP:
      op.dial = request.dial != nullptr ? request.dial : "";
      op.callp = request.kind == TDX_CALLP;
      // The call-progress parameters are read only for call analysis.
      if (op.callp) op.cpa_limits = LimitsOf(request.cap);
      return 0;
    case TDX_PLAYTONE:
      if (request.tone == nullptr) return EDX_BADPARM;
      op.tone.f1 = request.tone->tg_freq1;
      op.tone.f2 = request.tone->tg_dflag == TN_DUAL ? request.tone->tg_freq2 : 0;
      op.tone.level1 = request.tone->tg_ampl1;
      op.tone.level2 = request.tone->tg_ampl2;
      return 0;
    case TDX_SETHOOK:
      op.hook = request.hook;
      return 0;
    default:
      return 0;
  }
}

long ChannelStateOf(int kind) {
  switch (kind) {
    case TDX_PLAY: return CS_PLAY;
    case TDX_RECORD: return CS_RECD;
    case TDX_GETDIG: return CS_GTDIG;
    case TDX_DIAL: return CS_DIAL;
    case TDX_CALLP: return CS_CALL;
    case TDX_PLAYTONE: return CS_TONE;
    case TDX_SETHOOK: return CS_HOOK;
    default: return CS_WINK;
  }
}

// The termination conditions already true at the start (they end the operation at once).
long ImmediateTermination(const Voice* v, const Op& o, const Line* line) {
  long immediate = 0;
  // Loop current exists on analog lines only; a T1/E1 caller's hang-up travels in the bits.
  if (o.terms.lcoff && o.terms.lcoff_level && line != nullptr && !line->dti && line->state == FarState::kHungUp)
    immediate |= TM_LCOFF;
  if (o.terms.maxdtmf > 0 && o.terms.maxdtmf_use && o.digits_at_start >= o.terms.maxdtmf)
    immediate |= TM_MAXDTMF;
  if (o.terms.digmask != 0 && o.terms.digmask_level)
    for (auto& [c, t] : v->digits)
      if (DigitBit(c) & o.terms.digmask) immediate |= TM_DIGIT;
  return immediate;
}

// The timers that carry the operation from its start to its end.
void ScheduleOperation(Voice* v, Op& o, Line* line, const TN_GEN* tone) {
  const std::uint64_t id = o.id;
  const SimTime now = o.start;
  if (o.terms.maxtime > 0)
    R().At(now + o.terms.maxtime, [v, id, t = now + o.terms.maxtime] {
      if (v->op && v->op->id == id) Finish(v, TM_MAXTIME, t);
    });
  ScheduleSilence(v, line);
  switch (o.kind) {
    case TDX_PLAY:
    case TDX_RECORD:
      if (o.play) OpenPlayCaptures(v);
      ScheduleEod(v);
      R().At(now, [v, id] { Pump(v, id); });
      break;
    case TDX_DIAL:
    case TDX_CALLP:
      R().At(now + DialTime(o.dial), [v, id, t = now + DialTime(o.dial)] { DialDone(v, id, t); });
      break;
    case TDX_PLAYTONE:
      if (tone->tg_dur != TN_INFINITE) {
        SimTime t = now + static_cast<SimTime>(std::max<short>(tone->tg_dur, 0)) * 10'000;
        R().At(t, [v, id, t] {
          if (v->op && v->op->id == id) Finish(v, TM_EOD, t);
        });
      }
      break;
    case TDX_SETHOOK:
      R().At(now + 100'000, [v, id, t = now + 100'000] { HookDone(v, id, t); });
      break;
    case TDX_WINK:
      R().At(now + 150'000, [v, id, t = now + 150'000] {
        if (!v->op || v->op->id != id) return;
        if (Line* l = v->chan->line.get()) CaptureLog(l, "wink");
        Finish(v, TM_NORMTERM, t);
      });
      break;
    default:
      break;  // get digits: ends on its conditions only
  }
}

// A synchronous operation: waits (the runtime's lock held on entry and on return) for
// its end; no event is delivered. False when its data could not be moved.
bool AwaitSynchronousEnd(Voice* v, std::uint64_t id) {
  auto sync = v->op->sync;
  std::unique_lock<std::mutex> lock(R().mu, std::adopt_lock);
  if (v->op->caller_reads) {
    // Read the application's data on this thread, a slice ahead of the play.
    std::unique_lock<std::mutex>* outer = scheduler_lock;
    scheduler_lock = &lock;
    while (!sync->done) {
      if (v->op && v->op->id == id) ReadAhead(v, BytesAt(*v->op, R().Now()));
      if (sync->done) break;
      // Wake when the buffer read ahead is due, at least once a simulated second.
      const SimTime step = std::min<SimTime>(
          1'000'000, static_cast<SimTime>(1e6 * static_cast<double>(TransferBufferBytes(v->xfer_size_id)) /
                                          std::max(1.0, v->op ? v->op->rate : 1.0)));
      R().sync_cv.wait_until(lock, R().RealAt(R().Now() + std::max<SimTime>(step, 1000)), [&] { return sync->done; });
    }
    scheduler_lock = outer;
  } else {
    R().sync_cv.wait(lock, [&] { return sync->done; });
  }
  lock.release();
  return !sync->failed;
}

}  // namespace

int StartOp(Device* d, const OpRequest& request) {
  if (d == nullptr || d->chan == nullptr) return Fail(d, EDX_BADDEV);
  Voice* v = d->chan->voice.get();
  if (v == nullptr) return Fail(d, EDX_BADPROD);
  if (v->op) return Fail(d, EDX_BUSY);
  const int kind = request.kind;
  if ((kind == TDX_SETHOOK || kind == TDX_WINK) && !d->chan->line) return Fail(d, EDX_BADPROD);

  auto op = std::make_unique<Op>();
  op->id = next_op_id++;
  op->kind = kind;
  op->handle = d->handle;
  op->start = R().Now();
  if (!(request.mode & EV_ASYNC)) op->sync = std::make_shared<SyncState>();
  if (!ReadTerms(request.tpt, op->terms)) return Fail(d, EDX_BADTPT);
  if (const long error = PrepareKind(v, *op, request); error != 0) return Fail(d, error);
  op->digits_at_start = static_cast<int>(v->digits.size());

  v->op = std::move(op);
  v->state = ChannelStateOf(kind);
  v->termmsk = 0;
  v->trcount = 0;
  Op& o = *v->op;
  const std::uint64_t id = o.id;
  Line* line = R().LineOfVoice(v);
  if (const long immediate = ImmediateTermination(v, o, line); immediate != 0) {
    FinishLater(v, immediate);
  } else {
    ScheduleOperation(v, o, line, request.tone);
  }

  if (v->op && v->op->id == id && v->op->sync && !AwaitSynchronousEnd(v, id)) return Fail(d, EDX_SYSTEM);
  if (kind == TDX_GETDIG && !(request.mode & EV_ASYNC)) return static_cast<int>(v->trcount);
  return 0;
}

int StopOp(Device* d, bool) {
  if (d == nullptr || d->chan == nullptr || d->chan->voice == nullptr) return 0;
  Voice* v = d->chan->voice.get();
  if (v->op && v->op->callp) {
    v->cpterm = CR_STOPD;
    v->conntype = 0;
  }
  if (v->op) Finish(v, TM_USRSTOP, R().Now());
  return 0;
}

namespace {

// A digit of the caller reaches one voice channel listening to the line.
void DigitToVoice(Voice* v, char digit, char type) {
  unsigned need = type == DG_MF ? DM_MF : DM_DTMF;
  if (type != DG_USER1 && !(v->digtypes & need)) return;
  // Speed and volume keys act during a play and are not buffered.
  if (v->op && v->op->play) {
    for (const DX_SVCB& c : v->svconds) {
      if (c.digit != static_cast<unsigned char>(digit)) continue;
      int* pos = (c.type & SV_VOLUMETBL) ? &v->volume_pos : &v->speed_pos;
      *pos = (c.type & SV_RELCURPOS) ? *pos + c.adjsize : c.adjsize;
      *pos = std::clamp(*pos, -10, 10);
      OnSpeedChange(v);
      return;
    }
  }
  if (v->digits.size() < LEN_DIGBUF) v->digits.emplace_back(digit, type);
  SendCst(v->chan, DE_DIGITS, static_cast<unsigned char>(digit), DM_DIGITS);
  if (!v->op) return;
  Op& op = *v->op;
  if (op.kind != TDX_PLAY && op.kind != TDX_RECORD && op.kind != TDX_GETDIG &&
      op.kind != TDX_PLAYTONE)
    return;
  ++op.digits_new;
  long reason = 0;
  if (op.terms.digmask & DigitBit(digit)) reason |= TM_DIGIT;
  int counted = op.digits_new + (op.terms.maxdtmf_use ? op.digits_at_start : 0);
  if (op.terms.maxdtmf > 0 && counted >= op.terms.maxdtmf) reason |= TM_MAXDTMF;
  if (reason != 0) {
    Finish(v, reason, R().Now());
    return;
  }
  if (op.terms.iddtime > 0) {
    std::uint64_t id = op.id, version = ++op.idd_version;
    SimTime t = R().Now() + op.terms.iddtime;
    R().At(t, [v, id, version, t] {
      if (v->op && v->op->id == id && v->op->idd_version == version) Finish(v, TM_IDDTIME, t);
    });
  }
}

}  // namespace

void OnDigit(Line* line, char digit, char type) {
  for (Voice* v : VoicesHearing(line->tx_slot)) DigitToVoice(v, digit, type);
  for (Line* other : LinesHearing(line->tx_slot))
    if (other != line) CaptureLog(other, "heard line" + std::to_string(line->number) + " digit " + digit);
}

void OnLoopDrop(Line* line) {
  SendCst(line->chan, DE_LCOF, 0, DM_LCOFF);
  for (Voice* v : VoicesHearing(line->tx_slot))
    if (v->op && v->op->terms.lcoff) Finish(v, TM_LCOFF, R().Now());
}

void OnSpeech(Line* line, bool started) {
  for (Voice* v : VoicesHearing(line->tx_slot)) {
    SendCst(v->chan, started ? DE_SILOF : DE_SILON, 0, started ? DM_SILOF : DM_SILON);
    if (v->op) ScheduleSilence(v, line);
  }
  if (started) SpeechHeard(line);
}

namespace {

void ToneToVoice(Voice* v, unsigned f1, unsigned f2, SimTime on, SimTime off, int count) {
  auto near = [](unsigned f, unsigned want, unsigned dev) {
    return (f > want ? f - want : want - f) <= dev;
  };
  for (const ToneTemplate& t : v->tones) {
    bool freq = t.f2 == 0 ? (near(f1, t.f1, t.f1dev) && f2 == 0)
                          : ((near(f1, t.f1, t.f1dev) && near(f2, t.f2, t.f2dev)) ||
                             (near(f2, t.f1, t.f1dev) && near(f1, t.f2, t.f2dev)));
    if (!freq) continue;
    if (t.repeat > 0) {
      auto within = [](SimTime have, unsigned want, unsigned dev) {
        SimTime w = static_cast<SimTime>(want) * 10'000, d = static_cast<SimTime>(dev) * 10'000;
        return have >= w - d && have <= w + d;
      };
      if (!within(on, t.on, t.ondev) || !within(off, t.off, t.offdev) ||
          count < static_cast<int>(t.repeat))
        continue;
    }
    if (t.digit != 0) {
      DigitToVoice(v, static_cast<char>(t.digit), DG_USER1);
      continue;
    }
    if (t.on_events) SendCst(v->chan, DE_TONEON, static_cast<unsigned short>(t.id), 0);
    if (v->op && std::find(v->op->terms.tones.begin(), v->op->terms.tones.end(), t.id) !=
                     v->op->terms.tones.end())
      Finish(v, TM_TONE, R().Now());
  }
}

}  // namespace

void OnTone(Line* line, unsigned f1, unsigned f2, SimTime on, SimTime off, int count) {
  for (Voice* v : VoicesHearing(line->tx_slot)) ToneToVoice(v, f1, f2, on, off, count);
  for (Line* other : LinesHearing(line->tx_slot))
    if (other != line)
      CaptureLog(other, "heard line" + std::to_string(line->number) + " tone " + std::to_string(f1) + " " +
                            std::to_string(f2) + " " + std::to_string(on / 1000) + " " + std::to_string(off / 1000) +
                            " " + std::to_string(count));
}

void TransferNow(Voice* v) {
  if (!v->op) return;
  Op& op = *v->op;
  if (op.play) {
    // Only what is already read ahead: this may run on any thread, and the
    // application's read function is called only on threads that may let go of the
    // runtime's lock.
    const long n = std::min<long>(BytesAt(op, R().Now()) - op.moved, static_cast<long>(v->ahead.size() - v->ahead_pos));
    if (n <= 0) return;
    WritePlayCaptures(op, v->ahead.data() + v->ahead_pos, n);
    PassPlayToVoices(v, TimeOfBytes(op, op.moved), v->ahead.data() + v->ahead_pos, n);
    PassPlayToIpLines(v, v->ahead.data() + v->ahead_pos, n);
    v->ahead_pos += static_cast<std::size_t>(n);
    op.moved += n;
  } else if (op.record && op.segs.front().type != IO_UIO) {
    Transfer(v, R().Now());
  }
}

void OnSpeedChange(Voice* v) {
  if (!v->op || !v->op->play) return;
  Op& op = *v->op;
  SimTime now = R().Now();
  op.anchor_bytes = static_cast<double>(BytesAt(op, now));
  op.anchor_t = now;
  op.rate = op.fmt.BytesPerSecond() * SpeedFactor(v);
  ScheduleEod(v);
}

void SendCst(Chan* chan, unsigned short event, unsigned short data, unsigned mask_bit) {
  DX_CST cst{event, data};
  SimTime now = R().Now();
  for (Device* d : R().DevicesOf(chan)) {
    if (d->dti && event != DE_TONEON) continue;
    bool enabled = mask_bit == 0 ? true : (d->evtmask & mask_bit) != 0;
    if (enabled) R().Post(d->handle, TDX_CST, &cst, sizeof cst, now);
  }
}

void SendSig(Line* line, unsigned short data) {
  SimTime now = R().Now();
  for (Device* d : R().DevicesOf(line->chan))
    if (d->dti && d->sigmask != 0) R().Post(d->handle, DTEV_SIG, &data, sizeof data, now);
}

}  // namespace dlgsim

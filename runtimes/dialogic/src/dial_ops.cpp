// Dialling on a voice channel: what the far end does with the call (its chosen outcome,
// or its own answer), call progress analysis of the audio it sends back, and the
// answer supervision of the line.
#include <algorithm>

#include "runtimes/dialogic/src/bus.h"
#include "runtimes/dialogic/src/runtime.h"

namespace dlgsim {
namespace {

Runtime& R() { return Runtime::Get(); }

// The far end answers: the call is up, with the answer supervision of the line type.
void AnswerLine(Line* line) {
  if (line->state == FarState::kConnected) return;
  line->state = FarState::kConnected;
  line->tone.reset();  // the ring-back stops
  CaptureLog(line, "answer");
  // The exchange reverses the polarity of an analog line; a T1/E1 far end goes off
  // hook in its A and B bits.
  if (line->dti) SetRxBits(line, 0xC);
  else SendCst(line->chan, DE_LCREV, 0, DM_LCREV);
}

// The far end's choice for a dial: the outcome set for this dial, else its standing one.
std::optional<Outcome> TakeOutcome(Line* line) {
  if (line == nullptr) return Outcome{CR_NODIALTONE, 0, 0};
  if (line->next_outcome) {
    Outcome o = *line->next_outcome;
    line->next_outcome.reset();
    return o;
  }
  return line->standing_outcome;
}

// A far end that chose nothing and sends no tone answers this long after the dial,
// like a person picking up.
constexpr SimTime kUnchosenAnswerDelay = 4'000'000;

bool PlaysToneSince(const Line* line, SimTime t) { return line->tone && line->tone->end > t; }

// The far end's audio towards the board from analysis sample `from` on, n samples.
void HeardAudio(Op& op, Line* line, long from, long n, std::vector<std::int16_t>& out) {
  out.assign(static_cast<std::size_t>(n), 0);
  if (line == nullptr || !line->tone) return;
  const LineTone& tone = *line->tone;
  if (op.heard_version != line->tone_version || !op.heard) {
    op.heard = std::make_unique<ToneStream>(tone.shape);
    op.heard_version = line->tone_version;
    op.heard_pos = 0;
  }
  // The tone's samples, counted from the analysis start.
  const long tone_from = static_cast<long>((tone.start - op.analysis_start) / kSampleUs);
  const long tone_to = static_cast<long>((tone.end - op.analysis_start) / kSampleUs);
  const long a = std::max(from, tone_from), b = std::min(from + n, tone_to);
  if (a >= b) return;
  const long pos = a - tone_from;
  if (op.heard_pos < pos) op.heard->Skip(pos - op.heard_pos);
  thread_local std::vector<std::int16_t> chunk;
  chunk.clear();
  op.heard->Read(chunk, b - a);
  op.heard_pos = pos + (b - a);
  std::copy(chunk.begin(), chunk.end(), out.begin() + (a - from));
}

// Runs the analysis over what the far end sent up to time t. Returns when the far end
// was heard speaking (it answered: positive voice detection) before the analysis came
// to a result, else -1.
SimTime Analyse(Voice* v, SimTime t) {
  Op& op = *v->op;
  if (op.cpa->Decided() || t <= op.analysis_start) return -1;
  Line* line = R().LineOfVoice(v);
  SimTime voice_at = -1;
  if (line != nullptr && line->speech_start >= 0 && line->speech_end > op.analysis_start)
    voice_at = std::max(line->speech_start, op.analysis_start);
  const SimTime until = voice_at >= 0 ? std::min(t, voice_at) : t;
  const long to = static_cast<long>((until - op.analysis_start) / kSampleUs);
  thread_local std::vector<std::int16_t> audio;
  while (!op.cpa->Decided() && op.cpa->Fed() < to) {
    const long n = std::min<long>(to - op.cpa->Fed(), 8000);
    HeardAudio(op, line, op.cpa->Fed(), n, audio);
    op.cpa->Feed(audio.data(), static_cast<int>(n));
  }
  return !op.cpa->Decided() && voice_at >= 0 && voice_at <= t ? voice_at : -1;
}

void FinishDial(Voice* v, long cpterm, long conntype, SimTime at) {
  v->cpterm = cpterm;
  v->conntype = cpterm == CR_CNCT ? conntype : 0;
  if (cpterm == CR_CNCT)
    if (Line* line = R().LineOfVoice(v)) AnswerLine(line);
  Finish(v, TM_NORMTERM, at);
}

// Ends the analysis when it has come to a result by time t; true when it did.
bool AnalysisDone(Voice* v, SimTime t) {
  Op& op = *v->op;
  const SimTime voice_at = Analyse(v, t);
  if (op.cpa->Decided()) {
    FinishDial(v, op.cpa->Result(), op.cpa->ConnectionType(),
               op.analysis_start + static_cast<SimTime>(op.cpa->DecidedAt()) * kSampleUs);
    return true;
  }
  if (voice_at >= 0) {
    FinishDial(v, CR_CNCT, CON_PVD, voice_at);
    return true;
  }
  return false;
}

// The analysis keeps up with the line in steps this long, so that its result is
// delivered close to the moment the tones decided it.
constexpr SimTime kAnalysisStep = 250'000;

void AnalysisPump(Voice* v, std::uint64_t id) {
  if (!v->op || v->op->id != id) return;
  SimTime now = R().Now();
  if (AnalysisDone(v, now)) return;
  R().At(now + kAnalysisStep, [v, id] { AnalysisPump(v, id); });
}

}  // namespace

void DialDone(Voice* v, std::uint64_t id, SimTime at) {
  if (!v->op || v->op->id != id) return;
  Op& op = *v->op;
  // The far end that hears the digits takes them; call progress listens to the line
  // the channel hears.
  for (Line* hearing : LinesHearing(v->tx_slot)) {
    hearing->dialled = op.callp ? op.dial : hearing->dialled + op.dial;
    std::string heard;
    if (R().capture) heard.append(" ").append(CaptureAudio(hearing, "dial", SynthesizeDialString(op.dial)));
    CaptureLog(hearing, "dial " + op.dial + heard);
  }
  Line* line = R().LineOfVoice(v);
  const bool new_call = line != nullptr && line->state != FarState::kConnected;
  std::optional<Outcome> chosen;
  if (new_call || op.callp) chosen = TakeOutcome(line);
  if (!op.callp) {
    Finish(v, TM_NORMTERM, at);
    if (!new_call) return;
    // Digits dialled without call analysis: the far end answers (or not) on its own.
    SimTime answer_at = -1;
    if (chosen) {
      if (chosen->cpterm == CR_CNCT) answer_at = at + chosen->delay;
    } else if (!PlaysToneSince(line, at)) {
      answer_at = at + kUnchosenAnswerDelay;
    }
    if (answer_at >= 0)
      R().At(answer_at, [line, call = line->gen] {
        if (line->gen == call && line->offhook) AnswerLine(line);
      });
    return;
  }
  if (chosen) {
    // Call progress: what the far end chose, after its delay.
    R().At(at + chosen->delay, [v, id, o = *chosen, t = at + chosen->delay] {
      if (v->op && v->op->id == id) FinishDial(v, o.cpterm, o.conntype, t);
    });
    return;
  }
  // Nothing chosen: listen to what the far end sends.
  op.cpa = std::make_unique<CallProgress>(op.cpa_limits);
  op.analysis_start = at + op.cpa_limits.start_delay_us;
  R().At(op.analysis_start, [v, id] { AnalysisPump(v, id); });
  R().At(at + kUnchosenAnswerDelay, [v, id, line, dialled_at = at, t = at + kUnchosenAnswerDelay] {
    if (!v->op || v->op->id != id || AnalysisDone(v, t)) return;
    if (line != nullptr && !PlaysToneSince(line, dialled_at)) FinishDial(v, CR_CNCT, CON_LPC, t);
  });
}

void OnFarEndAnswer(Line* line) {
  if (line->state == FarState::kConnected) return;
  // A call analysis still listening hears the answer first.
  bool analysed = false;
  for (Voice* v : VoicesHearing(line->tx_slot)) {
    if (!v->op || !v->op->cpa) continue;
    const SimTime now = R().Now();
    if (!AnalysisDone(v, now)) FinishDial(v, CR_CNCT, CON_LPC, now);
    analysed = true;
  }
  if (analysed) return;
  // Otherwise only a call the board placed (off hook, no caller ringing) is answered.
  if (line->offhook && line->state == FarState::kIdle) AnswerLine(line);
}

}  // namespace dlgsim

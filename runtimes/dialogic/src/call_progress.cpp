// Call progress analysis: segment timing against the call-progress tone definitions.
#include "runtimes/dialogic/src/call_progress.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace dlgsim {
namespace {

constexpr int kSamplesPerMs = 8;
// The detector measures in blocks of 128 samples (16 ms); allow two of them beyond a
// definition's own deviation.
constexpr long kDetectorSlackMs = 32;
// Frequencies a filter takes for a definition's own when the definition allows less.
constexpr int kMinFrequencyDev = 10;

// The board's built-in tones (North American values), changed per process by
// dx_chgfreq, dx_chgdur and dx_chgrepcnt. Index: id - TID_DIAL_LCL.
constexpr std::array<CpaToneDef, 10> kBuiltInTones = {{
    {350, 50, 440, 50, 0, 0, 0, 0, 0},        // 250 dial tone
    {350, 50, 440, 50, 0, 0, 0, 0, 0},        // 251 international dial tone
    {350, 50, 440, 50, 0, 0, 0, 0, 0},        // 252 extra dial tone
    {480, 50, 620, 50, 50, 10, 50, 10, 2},    // 253 busy
    {440, 50, 480, 50, 200, 50, 400, 100, 0}, // 254 ring-back
    {480, 50, 620, 50, 25, 5, 25, 5, 2},      // 255 fast busy (reorder)
    {425, 50, 0, 0, 100, 30, 400, 100, 0},    // 256 alternative ring-back
    {},                                       // 257 none
    {1100, 50, 0, 0, 50, 10, 300, 60, 0},     // 258 calling fax (CNG)
    {2100, 50, 0, 0, 100, 0, 0, 0, 0},        // 259 answering fax (CED), at least 1 s
}};

std::array<CpaToneDef, 10> cpa_tones = kBuiltInTones;

std::int64_t Units10ms(unsigned short value, std::int64_t fallback_us) {
  return value != 0 ? static_cast<std::int64_t>(value) * 10'000 : fallback_us;
}

void NoToneReport(void*, int, int, int) {}

}  // namespace

CpaToneDef* CpaToneById(int id) {
  if (id < TID_DIAL_LCL || id > TID_FAX2 || id == TID_RNGBK2 + 1) return nullptr;
  return &cpa_tones[static_cast<std::size_t>(id - TID_DIAL_LCL)];
}

void ResetCpaTones() { cpa_tones = kBuiltInTones; }

CpaLimits LimitsOf(const DX_CAP* cap) {
  CpaLimits l;
  if (cap == nullptr) return l;
  if (cap->ca_nbrdna != 0) l.rings_no_answer = cap->ca_nbrdna;
  l.start_delay_us = Units10ms(cap->ca_stdely, l.start_delay_us);
  l.no_signal_us = Units10ms(cap->ca_cnosig, l.no_signal_us);
  l.no_answer_us = Units10ms(cap->ca_noanswer, l.no_answer_us);
  l.max_inter_ring_us = Units10ms(cap->ca_maxintering, l.max_inter_ring_us);
  l.busy_periods = cap->ca_nsbusy;
  return l;
}

CallProgress::CallProgress(const CpaLimits& limits) : limits_(limits) {
  descriptor_.reset(super_tone_rx_make_descriptor(nullptr));
  // One pattern holds every frequency: the descriptor serves as the filter bank.
  const int bank = super_tone_rx_add_tone(descriptor_.get());
  for (int id = TID_DIAL_LCL; id <= TID_FAX2; ++id) {
    const CpaToneDef* def = CpaToneById(id);
    if (def == nullptr || def->f1 <= 0) continue;
    Watched w;
    w.id = id;
    w.def = *def;
    w.kind = (id == TID_BUSY1 || id == TID_BUSY2)     ? Kind::kBusy
             : (id == TID_RNGBK1 || id == TID_RNGBK2) ? Kind::kRing
             : (id == TID_FAX1 || id == TID_FAX2)     ? Kind::kFax
                                                      : Kind::kOther;
    // A single tone names its frequency twice: a -1 would become a filter of its own.
    super_tone_rx_add_element(descriptor_.get(), bank, def->f1, def->f2 > 0 ? def->f2 : def->f1, 0, 0);
    watched_.push_back(w);
  }
  const super_tone_rx_descriptor_t& d = *descriptor_;
  for (int i = 0; i < d.used_frequencies; ++i) {
    const auto filter = static_cast<std::size_t>(d.pitches[i][1]);
    if (filter >= filter_hz_.size()) filter_hz_.resize(filter + 1, 0);
    if (filter_hz_[filter] == 0) filter_hz_[filter] = d.pitches[i][0];
  }
  detector_.reset(super_tone_rx_init(nullptr, descriptor_.get(), NoToneReport, this));
  super_tone_rx_segment_callback(detector_.get(), OnSegment);
}

bool CallProgress::Hears(const CpaToneDef& d, int filter1, int filter2) const {
  auto near = [this](int filter, int hz, int dev) {
    if (filter < 0 || static_cast<std::size_t>(filter) >= filter_hz_.size() || hz <= 0) return false;
    return std::abs(filter_hz_[static_cast<std::size_t>(filter)] - hz) <= std::max(std::abs(dev), kMinFrequencyDev);
  };
  if (d.f2 <= 0)
    return near(filter1, d.f1, d.f1dev) && (filter2 < 0 || near(filter2, d.f1, d.f1dev));
  return (near(filter1, d.f1, d.f1dev) && near(filter2, d.f2, d.f2dev)) ||
         (near(filter1, d.f2, d.f2dev) && near(filter2, d.f1, d.f1dev));
}

void CallProgress::Feed(const std::int16_t* samples, int count) {
  if (decided_ || count <= 0) return;
  super_tone_rx(detector_.get(), samples, count);
  fed_ += count;
  if (!decided_) CheckTimers();
}

void CallProgress::OnSegment(void* self, int f1, int f2, int duration_ms) {
  static_cast<CallProgress*>(self)->Segment(f1, f2, static_cast<long>(duration_ms) * kSamplesPerMs);
}

bool CallProgress::OnTimeFits(const CpaToneDef& d, long samples) {
  const long ms = samples / kSamplesPerMs;
  const long on = d.on * 10L, dev = std::abs(d.ondev) * 10L + kDetectorSlackMs;
  // A continuous tone: "on" is its shortest length.
  if (d.off == 0 && d.rep == 0) return ms + dev >= on;
  return std::abs(ms - on) <= dev;
}

bool CallProgress::OffTimeFits(const CpaToneDef& d, long samples) {
  const long ms = samples / kSamplesPerMs;
  return std::abs(ms - d.off * 10L) <= std::abs(d.offdev) * 10L + kDetectorSlackMs;
}

void CallProgress::Segment(int f1, int f2, long samples) {
  if (decided_) return;
  const long start = segment_start_, end = segment_start_ + samples;
  segment_start_ = end;
  if (f1 < 0) {
    // A gap: it completes a busy period when the tone before it was a busy tone.
    if (busy_candidate_ >= 0) {
      const Watched& w = watched_[static_cast<std::size_t>(busy_candidate_)];
      if (OffTimeFits(w.def, samples)) {
        busy_periods_ = busy_of_ == busy_candidate_ ? busy_periods_ + 1 : 1;
        busy_of_ = busy_candidate_;
        const int needed = limits_.busy_periods > 0 ? limits_.busy_periods : std::max(w.def.rep, 1);
        if (busy_periods_ >= needed) Decide(CR_BUSY, 0, end);
      } else {
        busy_periods_ = 0;
        busy_of_ = -1;
      }
    }
    busy_candidate_ = -1;
    return;
  }
  heard_tone_ = true;
  int busy = -1;
  for (std::size_t i = 0; i < watched_.size() && !decided_; ++i) {
    const Watched& w = watched_[i];
    if (!Hears(w.def, f1, f2) || !OnTimeFits(w.def, samples)) continue;
    switch (w.kind) {
      case Kind::kBusy:
        busy = static_cast<int>(i);
        break;
      case Kind::kRing:
        ++rings_;
        if (first_ring_at_ < 0) first_ring_at_ = start;
        last_ring_end_ = end;
        if (rings_ >= limits_.rings_no_answer) Decide(CR_NOANS, 0, end);
        break;
      case Kind::kFax:
        Decide(CR_FAXTONE, 0, end);
        break;
      case Kind::kOther:
        break;
    }
    if (w.kind == Kind::kRing) break;  // one ring-back counts once
  }
  busy_candidate_ = busy;
  if (busy < 0) {
    busy_periods_ = 0;
    busy_of_ = -1;
  }
}

void CallProgress::CheckTimers() {
  auto samples = [](std::int64_t us) { return static_cast<long>(us * kSamplesPerMs / 1000); };
  if (!heard_tone_ && fed_ >= samples(limits_.no_signal_us)) {
    Decide(CR_NORB, 0, samples(limits_.no_signal_us));
    return;
  }
  if (first_ring_at_ < 0) return;
  if (fed_ >= first_ring_at_ + samples(limits_.no_answer_us)) {
    Decide(CR_NOANS, 0, first_ring_at_ + samples(limits_.no_answer_us));
    return;
  }
  // The ring-back stopped and nothing followed it: someone answered (a cadence break).
  const long quiet_until = last_ring_end_ + samples(limits_.max_inter_ring_us);
  if (segment_start_ == last_ring_end_ && fed_ >= quiet_until) Decide(CR_CNCT, CON_CAD, quiet_until);
}

void CallProgress::Decide(long cpterm, long conntype, long at) {
  decided_ = true;
  cpterm_ = cpterm;
  conntype_ = conntype;
  decided_at_ = at;
}

}  // namespace dlgsim

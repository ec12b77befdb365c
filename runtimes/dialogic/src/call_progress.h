// Call progress analysis of the audio a dialled line sends back to the board.
//
// spandsp's supervisory tone detector does the signal processing: a bank of Goertzel
// filters on the frequencies of the call-progress tone definitions, cut into segments
// of one steady tone pair or silence. This file only matches those segments with the
// definitions (frequencies within their deviations, since a tone near a second filter
// is reported as a pair of both) and times them (busy cadences, ring-backs) against
// the definitions and the limits of the dial's DX_CAP.
//
// (spandsp's own cadence matching cannot be used: it registers the silence of a
// pattern as a frequency and so never matches a pattern with a silent step.)
#pragma once

#include <cstdint>
#include <vector>

#include "dxxxlib.h"
#include "runtimes/dialogic/src/spandsp.h"

namespace dlgsim {

// One built-in call-progress tone (TID_*), as dx_chgfreq, dx_chgdur and dx_chgrepcnt
// change it. Durations in 10 ms units; a negative deviation counts as its size.
struct CpaToneDef {
  int f1 = 0, f1dev = 0, f2 = 0, f2dev = 0;
  int on = 0, ondev = 0, off = 0, offdev = 0;
  int rep = 0;
};

// The process's definition of a built-in tone id, or null for an id that is none.
// Callers hold the runtime's lock.
CpaToneDef* CpaToneById(int id);
// Puts the built-in definitions back (a reset of the board set).
void ResetCpaTones();

// The limits of DX_CAP the analysis uses, with the board's defaults for zero fields.
struct CpaLimits {
  int rings_no_answer = 4;          // ca_nbrdna: ring-backs before "no answer"
  std::int64_t start_delay_us = 250'000;    // ca_stdely
  std::int64_t no_signal_us = 40'000'000;   // ca_cnosig: nothing heard: "no ringback"
  std::int64_t no_answer_us = 30'000'000;   // ca_noanswer: after the first ring-back
  std::int64_t max_inter_ring_us = 8'000'000;  // ca_maxintering: longer silence: answered
  int busy_periods = 0;             // ca_nsbusy (0: the busy definition's own count)
};
CpaLimits LimitsOf(const DX_CAP* cap);

class CallProgress {
 public:
  explicit CallProgress(const CpaLimits& limits);
  CallProgress(const CallProgress&) = delete;
  CallProgress& operator=(const CallProgress&) = delete;

  // Analyses the next samples. Once decided, further samples are ignored.
  void Feed(const std::int16_t* samples, int count);

  bool Decided() const { return decided_; }
  long Result() const { return cpterm_; }         // CR_*
  long ConnectionType() const { return conntype_; }  // CON_* when connected
  // Samples fed until the decision.
  long DecidedAt() const { return decided_at_; }
  // Samples fed so far.
  long Fed() const { return fed_; }

 private:
  enum class Kind { kBusy, kRing, kFax, kOther };
  struct Watched {
    int id = 0;
    Kind kind = Kind::kOther;
    CpaToneDef def;
  };

  static void OnSegment(void* self, int f1, int f2, int duration_ms);
  void Segment(int f1, int f2, long samples);
  void Decide(long cpterm, long conntype, long at);
  void CheckTimers();
  bool Hears(const CpaToneDef& d, int filter1, int filter2) const;
  static bool OnTimeFits(const CpaToneDef& d, long samples);
  static bool OffTimeFits(const CpaToneDef& d, long samples);

  CpaLimits limits_;
  std::vector<Watched> watched_;
  std::vector<int> filter_hz_;  // frequency of each of the detector's filters
  SuperToneDescriptor descriptor_;
  SuperToneRx detector_;

  long fed_ = 0;
  long segment_start_ = 0;     // samples: where the segment in progress began
  bool decided_ = false;
  long cpterm_ = 0, conntype_ = 0, decided_at_ = 0;
  // bookkeeping
  bool heard_tone_ = false;
  int busy_candidate_ = -1;    // watched index of the tone just ended, awaiting its gap
  int busy_periods_ = 0;
  int busy_of_ = -1;
  int rings_ = 0;
  long first_ring_at_ = -1;
  long last_ring_end_ = -1;
};

}  // namespace dlgsim

// Call progress analysis on the simulated board against spandsp's supervisory tone
// detector alone, on the same audio in the same run: the board's analysis is that
// detector plus the bookkeeping of segment timings, so it should cost no more than
// about the detector (the ratio of the two times per channel).
//
// The audio is a minute of busy or ring-back tone; the limits keep the analysis from
// deciding, so that both sides process every sample.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "runtimes/dialogic/src/call_progress.h"
#include "runtimes/dialogic/src/tone_audio.h"

namespace {

constexpr int kChunk = 2000;  // the runtime analyses the line in steps of 250 ms

std::vector<std::int16_t> Audio(bool busy) {
  dlgsim::ToneShape shape;
  shape.f1 = busy ? 480 : 440;
  shape.f2 = busy ? 620 : 480;
  shape.on_ms = busy ? 500 : 2000;
  shape.off_ms = busy ? 500 : 4000;
  return dlgsim::SynthesizeTone(shape, 60L * dlgsim::kAudioRate);
}

dlgsim::CpaLimits Undecided() {
  dlgsim::CpaLimits l;
  l.rings_no_answer = 1'000'000;
  l.busy_periods = 1'000'000;
  l.no_answer_us = l.no_signal_us = l.max_inter_ring_us = 1LL << 50;
  return l;
}

void NoReport(void*, int, int, int) {}
void NoSegment(void*, int, int, int) {}

// spandsp's detector with the filter bank the analysis builds: every frequency of the
// board's call-progress tones.
void BM_SpandspDetectorAlone(benchmark::State& state) {
  const auto audio = Audio(state.range(0) != 0);
  for (auto _ : state) {
    dlgsim::SuperToneDescriptor desc(super_tone_rx_make_descriptor(nullptr));
    const int bank = super_tone_rx_add_tone(desc.get());
    for (int id = TID_DIAL_LCL; id <= TID_FAX2; ++id) {
      const dlgsim::CpaToneDef* def = dlgsim::CpaToneById(id);
      if (def == nullptr || def->f1 <= 0) continue;
      super_tone_rx_add_element(desc.get(), bank, def->f1, def->f2 > 0 ? def->f2 : def->f1, 0, 0);
    }
    dlgsim::SuperToneRx rx(super_tone_rx_init(nullptr, desc.get(), NoReport, nullptr));
    super_tone_rx_segment_callback(rx.get(), NoSegment);
    for (std::size_t at = 0; at < audio.size(); at += kChunk)
      super_tone_rx(rx.get(), audio.data() + at, static_cast<int>(std::min<std::size_t>(kChunk, audio.size() - at)));
    benchmark::DoNotOptimize(rx.get());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(audio.size()));
}

void BM_BoardCallProgress(benchmark::State& state) {
  const auto audio = Audio(state.range(0) != 0);
  for (auto _ : state) {
    dlgsim::CallProgress cpa(Undecided());
    for (std::size_t at = 0; at < audio.size(); at += kChunk)
      cpa.Feed(audio.data() + at, static_cast<int>(std::min<std::size_t>(kChunk, audio.size() - at)));
    benchmark::DoNotOptimize(cpa.Decided());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(audio.size()));
}

// Argument: 1 busy tone, 0 ring-back.
BENCHMARK(BM_SpandspDetectorAlone)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoardCallProgress)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

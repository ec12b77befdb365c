// Buffer turnaround of the wave service against a cross-thread post round trip.
//
// Turnaround: the device's thread finishes a buffer and posts its done notification;
// this thread dispatches it and the handler queues the buffer again, which wakes the
// device's thread. One iteration is one buffer through that cycle, on the null and
// the file driver at an unbounded time scale (a buffer holds the device for no real
// time). The reference is the post round trip of window_post_bench, measured here in
// the same run; the run ends with the ratio of each turnaround to it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/platform/post_round_trip.h"
#include "platform/wave/wave.h"
#include "platform/window/window.h"

namespace {

using namespace platform;

void BM_PostRoundTrip(benchmark::State& state) { bench::PostRoundTrip(state); }
BENCHMARK(BM_PostRoundTrip)->UseRealTime();

void Turnaround(benchmark::State& state, const char* audio) {
  setenv("QRVLX_AUDIO", audio, 1);
  // 80 bytes: 10 ms of 8-bit 8000 Hz audio.
  std::vector<char> bytes(80, static_cast<char>(0x80));
  WAVEHDR header;
  header.lpData = bytes.data();
  header.dwBufferLength = static_cast<DWORD>(bytes.size());
  HWAVEOUT out = nullptr;
  bool done = false;
  HWND window = CreateWindow("BenchWave", "", [&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == MM_WOM_DONE) done = true;
    return 0;
  });
  WAVEFORMATEX format;
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = 8000;
  format.nAvgBytesPerSec = 8000;
  format.nBlockAlign = 1;
  format.wBitsPerSample = 8;
  if (waveOutOpen(&out, WAVE_MAPPER, &format, window, 0, CALLBACK_WINDOW) != MMSYSERR_NOERROR ||
      waveOutPrepareHeader(out, &header, sizeof header) != MMSYSERR_NOERROR) {
    state.SkipWithError("the wave device did not open");
    DestroyWindow(window);
    return;
  }
  for (auto _ : state) {
    done = false;
    if (waveOutWrite(out, &header, sizeof header) != MMSYSERR_NOERROR) {
      state.SkipWithError("write failed");
      break;
    }
    MSG msg;
    while (!done && GetMessage(&msg, 0, 0, 0) > 0) DispatchMessage(&msg);
  }
  waveOutReset(out);
  waveOutUnprepareHeader(out, &header, sizeof header);
  waveOutClose(out);
  PumpMessagesUntil([] { return true; });
  DestroyWindow(window);
}
void BM_WaveTurnaroundNull(benchmark::State& state) { Turnaround(state, "null"); }
void BM_WaveTurnaroundFile(benchmark::State& state) { Turnaround(state, "file"); }
BENCHMARK(BM_WaveTurnaroundNull)->UseRealTime();
BENCHMARK(BM_WaveTurnaroundFile)->UseRealTime();

// Keeps each benchmark's real time per iteration for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        times[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  const auto root = std::filesystem::temp_directory_path() / ("qrvlx-wave-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(root);
  setenv("QRVLX_ROOT", root.c_str(), 1);
  setenv("QRVLX_TIME_SCALE", "1e12", 1);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const double post = reporter.times["BM_PostRoundTrip"];
  for (const char* name : {"BM_WaveTurnaroundNull", "BM_WaveTurnaroundFile"}) {
    if (post > 0 && reporter.times.count(name) != 0) {
      std::printf("%s / BM_PostRoundTrip = %.2f (goal <= 2)\n", name, reporter.times[name] / post);
    }
  }
  std::filesystem::remove_all(root);
  return 0;
}

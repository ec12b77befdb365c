// Play throughput of the sound-card engine: a 10-minute 6 kHz ADPCM file played on
// the file wave driver with the time scale unbounded, against the bare converter
// writing the same decoded data to a file in one loop, in the same run. Prints the
// median time of each and the ratio (bare time / engine time; the goal is 0.5 or
// more), for the median runs, the fastest, and the CPU time of every thread.
// Usage: bench_sound_card_play [runs] (default 5).
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "audio/converter.h"
#include "audio/play_sources.h"
#include "audio/sound_card.h"
#include "platform/window/window.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kAdpcmBytes = 600 * 3000;  // ten minutes at 6000 samples per second

// The control the engine reports through: a window, nothing else.
class BenchOwner : public qrvlx::LineOwner {
 public:
  platform::HWND window = 0;
  platform::HWND Window() const override { return window; }
  int InstanceNumber() const override { return 1; }
  int LogLevel() const override { return 0; }
  bool HangupDefer() const override { return false; }
  bool OnHangupErr() const override { return false; }
  void RecordError(unsigned code, const std::string& text) override {
    std::fprintf(stderr, "error %u: %s\n", code, text.c_str());
  }
  void ShowErrorPopup(unsigned, const std::string&) override {}
  void SetCallerData(const std::string&, const std::string&, const std::string&) override {}
  void FireIncomingCall() override {}
  void FireCallerHangUp() override {}
  void FireAudioOn() override {}
  void FireAudioOff() override {}
  void FireIncomingWink() override {}
  void FireBitTransition(long, long) override {}
  void FireTelephony(long, long, long, long) override {}
  void FireUserInputIndication(std::string&) override {}
  void FireNonStandardCommand(std::string&) override {}
};

// A voice-like ADPCM file (the signal through the encoder).
void WriteVox(const fs::path& path) {
  std::mt19937 rng(3);
  std::vector<uint8_t> pcm(kAdpcmBytes * 2);
  for (std::size_t i = 0; i < pcm.size(); ++i) {
    const double t = static_cast<double>(i);
    pcm[i] = static_cast<uint8_t>(128 + 60 * std::sin(t * 0.13) + 25 * std::sin(t * 0.41) + (rng() % 7) - 3);
  }
  audio::AdpcmEncoder encoder;
  std::vector<uint8_t> codes(kAdpcmBytes);
  codes.resize(encoder.Encode(pcm, codes.data()));
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(codes.data()),
                                              static_cast<std::streamsize>(codes.size()));
}

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// CPU seconds of the whole process (every thread) so far.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

struct Run {
  double wall = -1;
  double cpu = -1;
};

// The engine: open the file, play it, wait for the end.
Run EngineRun(BenchOwner& owner, const fs::path& vox) {
  const int fd = open(vox.c_str(), O_RDONLY | O_CLOEXEC);
  const auto start = Clock::now();
  const double cpu = CpuSeconds();
  const unsigned rc = audio::WavePlayVox(&owner, fd, 0, audio::WaveOutDeviceForRate(6000));
  const Run run{Seconds(start), CpuSeconds() - cpu};
  close(fd);
  return rc == 0 ? run : Run{};
}

// The bare loop: converter fill and file write, 4096 bytes at a time.
Run BareRun(const fs::path& vox, const fs::path& out) {
  const int in = open(vox.c_str(), O_RDONLY | O_CLOEXEC);
  const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  std::vector<uint8_t> io(4096), buffer(4096);
  const auto start = Clock::now();
  const double cpu = CpuSeconds();
  audio::VoxConverter converter;
  (void)converter.VoxToWavInit(audio::VoxFormat{1, audio::kCodingAdpcm, audio::kLawLinear}, audio::FileReader(in), io);
  bool done = false;
  while (!done) {
    std::size_t produced = 0;
    if (converter.fill(buffer, produced, done) != 0) break;
    if (produced > 0 && write(fd, buffer.data(), produced) != static_cast<ssize_t>(produced)) return {};
  }
  const Run run{Seconds(start), CpuSeconds() - cpu};
  close(fd);
  close(in);
  return run;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const fs::path dir = fs::temp_directory_path() / ("qrvlx-play-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  setenv("QRVLX_ROOT", dir.c_str(), 1);
  setenv("QRVLX_AUDIO", ("file:" + (dir / "wave").string()).c_str(), 1);
  setenv("QRVLX_TIME_SCALE", "1e9", 1);
  const fs::path vox = dir / "ten-minutes.vox";
  WriteVox(vox);

  BenchOwner owner;
  owner.window = platform::CreateWindow("PlayBench", "", [](platform::HWND, platform::UINT m, platform::WPARAM w,
                                                           platform::LPARAM l) -> platform::LRESULT {
    (void)audio::WaveDeviceMessage(m, w, l);
    return 0;
  });
  if (audio::WaveInit() != 0) return 1;

  std::vector<double> engine, bare, engineCpu, bareCpu;
  for (int i = 0; i < runs; ++i) {
    const Run e = EngineRun(owner, vox);
    const Run b = BareRun(vox, dir / "bare.pcm");
    engine.push_back(e.wall);
    engineCpu.push_back(e.cpu);
    bare.push_back(b.wall);
    bareCpu.push_back(b.cpu);
    // Each engine run writes a new out/NNNN.wav; keep the disk use to one.
    for (const auto& entry : fs::directory_iterator(dir / "wave" / "out")) fs::remove(entry.path());
  }
  audio::WaveShutdown();
  platform::DestroyWindow(owner.window);
  fs::remove_all(dir);

  if (*std::min_element(engine.begin(), engine.end()) < 0 || *std::min_element(bare.begin(), bare.end()) < 0) {
    std::fprintf(stderr, "a run failed\n");
    return 1;
  }
  const double mb = static_cast<double>(kAdpcmBytes * 2) / 1e6;
  const double e = Median(engine), b = Median(bare);
  std::printf("10-minute ADPCM play (%.1f MB of PCM), median of %d runs\n", mb, runs);
  std::printf("  engine on the file driver: %.4f s (%.0f MB/s)\n", e, mb / e);
  std::printf("  bare converter + write:    %.4f s (%.0f MB/s)\n", b, mb / b);
  std::printf("  ratio (bare / engine):     %.2f (goal >= 0.5)\n", b / e);
  // On a loaded machine the engine's thread hand-overs wait for a core; the fastest
  // run of each shows the cost without that wait.
  const double eBest = *std::min_element(engine.begin(), engine.end());
  const double bBest = *std::min_element(bare.begin(), bare.end());
  std::printf("  fastest runs: engine %.4f s, bare %.4f s, ratio %.2f\n", eBest, bBest, bBest / eBest);
  // CPU time of every thread, which a loaded machine does not stretch.
  const double eCpu = Median(engineCpu), bCpu = Median(bareCpu);
  std::printf("  CPU time (median): engine %.4f s, bare %.4f s, ratio %.2f\n", eCpu, bCpu, bCpu / eCpu);
  return 0;
}

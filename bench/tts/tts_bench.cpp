// The speech library's engine against libespeak-ng alone, on the same text, in one run:
//
//   real-time factor  synthesis time / audio time, median of the rounds: the engine
//                     (TextData to its AudioStop, into a destination that takes audio
//                     at once, cache off so every round synthesises) against a child
//                     process that calls libespeak-ng directly (goal: engine at most
//                     1.25 times the peer); the two take turns, round by round, so a
//                     change in the machine's load falls on both; the CPU time each
//                     spends per second of audio is reported beside it, which a
//                     loaded machine does not move;
//   cached repeat     the same text again with the cache on: TextData to AudioStop,
//                     against a synthesis of it (goal: at least 50 times faster).
//
//   bench_tts [rounds, default 15]
//
// Runs under a temporary machine root unless QRVLX_ROOT names one.
#include <espeak-ng/speak_lib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/com/ref_counted.h"
#include "platform/com/com.h"
#include "platform/kernel/registry.h"
#include "platform/window/window.h"
#include "speech.h"

namespace {

using namespace speech;
using Clock = std::chrono::steady_clock;
using platform::ComPtr;

const char* const kText =
    "Thank you for calling the customer service line. Your call is important to us. "
    "For account balances, press one. To report a lost or stolen card, press two. "
    "For all other enquiries, please stay on the line and the next available agent "
    "will be with you shortly. Calls may be recorded for training purposes.";
constexpr const char* kVoice = "English (Great Britain)";

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// CPU seconds of the process, all threads.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Factors {
  double wall = 0;  // seconds per second of audio
  double cpu = 0;
};

// ---- the peer: libespeak-ng called directly, in a child process of its own ----

long peer_samples = 0;
int CountSamples(short*, int count, espeak_EVENT*) {
  peer_samples += count;
  return 0;
}

// For each byte read from `in`, synthesises the text once and writes its real-time
// factor to `out`; ends when `in` closes.
void RunPeer(int in, int out) {
  int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
  espeak_SetSynthCallback(CountSamples);
  espeak_SetVoiceByName(kVoice);
  char go = 0;
  while (read(in, &go, 1) == 1) {
    peer_samples = 0;
    double cpu = CpuSeconds();
    auto start = Clock::now();
    espeak_Synth(kText, std::strlen(kText) + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    double audio = static_cast<double>(peer_samples) / rate;
    Factors factors{Seconds(Clock::now() - start) / audio, (CpuSeconds() - cpu) / audio};
    if (write(out, &factors, sizeof factors) != sizeof factors) break;
  }
  espeak_Terminate();
}

// The peer process and the pipes to it.
struct Peer {
  pid_t pid = -1;
  int to = -1;
  int from = -1;

  bool Start() {
    int down[2], up[2];
    if (pipe(down) != 0 || pipe(up) != 0) return false;
    pid = fork();
    if (pid == 0) {
      close(down[1]);
      close(up[0]);
      RunPeer(down[0], up[1]);
      _exit(0);
    }
    close(down[0]);
    close(up[1]);
    to = down[1];
    from = up[0];
    return pid > 0;
  }
  Factors Round() {
    char go = 1;
    Factors factors;
    if (write(to, &go, 1) != 1 || read(from, &factors, sizeof factors) != sizeof factors) return {};
    return factors;
  }
  void Stop() {
    close(to);
    close(from);
    waitpid(pid, nullptr, 0);
  }
};

// ---- the engine ----

// Takes all audio at once and reports each bookmark as reached.
class InstantDestination final : public platform::RefCounted<IAudio, IAudioDest> {
 public:
  std::size_t bytes = 0;
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid == platform::IID_IUnknown || iid == IID_IAudio) {
      *object = static_cast<IAudio*>(this);
    } else if (iid == IID_IAudioDest) {
      *object = static_cast<IAudioDest*>(this);
    } else {
      *object = nullptr;
      return platform::E_NOINTERFACE;
    }
    AddRef();
    return platform::S_OK;
  }
  HRESULT Flush() override { return platform::S_OK; }
  HRESULT LevelGet(DWORD* level) override {
    *level = 0xFFFF;
    return platform::S_OK;
  }
  HRESULT LevelSet(DWORD) override { return platform::S_OK; }
  HRESULT PassNotify(void* sink, IID) override {
    auto* next = static_cast<IAudioDestNotifySink*>(sink);
    if (next) next->AddRef();
    sink_ = ComPtr<IAudioDestNotifySink>::Attach(next);
    return platform::S_OK;
  }
  HRESULT PosnGet(QWORD* position) override {
    *position = bytes;
    return platform::S_OK;
  }
  HRESULT Claim() override { return platform::S_OK; }
  HRESULT UnClaim() override { return platform::S_OK; }
  HRESULT Start() override { return platform::S_OK; }
  HRESULT Stop() override { return platform::S_OK; }
  HRESULT TotalGet(QWORD* total) override { return PosnGet(total); }
  HRESULT ToFileTime(QWORD*, FILETIME* file_time) override {
    *file_time = {};
    return platform::S_OK;
  }
  HRESULT WaveFormatGet(PSDATA) override { return platform::E_NOTIMPL; }
  HRESULT WaveFormatSet(SDATA) override { return platform::S_OK; }
  HRESULT FreeSpace(DWORD* free_bytes, BOOL* eof) override {
    *free_bytes = 1 << 24;
    if (eof) *eof = 0;
    return platform::S_OK;
  }
  HRESULT DataSet(void*, DWORD size) override {
    bytes += size;
    return platform::S_OK;
  }
  HRESULT BookMark(DWORD id) override {
    if (sink_) sink_->BookMark(id, 0);
    return platform::S_OK;
  }

 private:
  ~InstantDestination() override = default;
  ComPtr<IAudioDestNotifySink> sink_;
};

class StopCounter final : public platform::RefCounted<ITTSNotifySinkA> {
 public:
  int stops = 0;
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid == platform::IID_IUnknown || iid == IID_ITTSNotifySinkA) {
      *object = this;
      AddRef();
      return platform::S_OK;
    }
    *object = nullptr;
    return platform::E_NOINTERFACE;
  }
  HRESULT AttribChanged(DWORD) override { return platform::S_OK; }
  HRESULT AudioStart(QWORD) override { return platform::S_OK; }
  HRESULT AudioStop(QWORD) override {
    ++stops;
    return platform::S_OK;
  }
  HRESULT Visual(QWORD, CHAR, CHAR, DWORD, PTTSMOUTH) override { return platform::S_OK; }

 private:
  ~StopCounter() override = default;
};

struct EngineRun {
  ComPtr<ITTSCentralA> engine;
  InstantDestination* dest = nullptr;
  StopCounter* sink = nullptr;
  int rate = 0;

  // Seconds from TextData to AudioStop, the seconds of audio it gave and the CPU
  // seconds it took.
  struct Spoken {
    double took, audio, cpu;
  };
  Spoken Speak() {
    std::size_t before = dest->bytes;
    int stops = sink->stops;
    std::string text = kText;
    double cpu = CpuSeconds();
    auto start = Clock::now();
    engine->TextData(CHARSET_TEXT, 0, SDATA{text.data(), static_cast<DWORD>(text.size() + 1)}, nullptr,
                     IID_ITTSBufNotifySink);
    platform::PumpMessagesUntil([&] { return sink->stops > stops; });
    double took = Seconds(Clock::now() - start);
    return {took, static_cast<double>(dest->bytes - before) / 2 / rate, CpuSeconds() - cpu};
  }
};

void SetCacheKiB(const char* kib) {
  std::string key = std::string("HKEY_LOCAL_MACHINE\\") + kCacheSettingsKey;
  (void)platform::registry::CreateKey(key);
  (void)platform::registry::SetString(key, "SizeKB", kib);
}

EngineRun Open(ITTSEnumA* enumerator, const GUID& mode) {
  EngineRun run;
  run.dest = new InstantDestination();
  run.sink = new StopCounter();
  enumerator->Select(mode, run.engine.Put(), static_cast<IAudio*>(run.dest));
  DWORD key = 0;
  run.engine->Register(run.sink, IID_ITTSNotifySinkA, &key);
  run.rate = 11025;
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  std::filesystem::path root;
  if (!std::getenv("QRVLX_ROOT")) {
    char pattern[] = "/tmp/bench_tts.XXXXXX";
    root = mkdtemp(pattern);
    setenv("QRVLX_ROOT", root.c_str(), 1);
  }

  // The peer is forked before this process has threads; it has libespeak-ng to itself.
  Peer peer;
  if (!peer.Start()) return 1;

  platform::CoInitialize(nullptr);
  if (platform::RegisterServerLibrary(SPEECH_LIBRARY_PATH) != platform::S_OK) return 1;
  ComPtr<ITTSEnumA> enumerator;
  if (platform::CoCreateInstance(CLSID_TTSEnumerator, nullptr, platform::CLSCTX_ALL, IID_ITTSEnumA,
                                 enumerator.PutVoid()) != platform::S_OK)
    return 1;
  GUID mode{};
  TTSMODEINFOA info;
  while (enumerator->Next(1, &info, nullptr) == platform::S_OK) {
    if (std::string(info.szModeName) == kVoice) mode = info.gModeID;
  }

  std::vector<double> factors, peer_factors, cpu_factors, peer_cpu_factors, synthesis_times, cached_times;
  {
    SetCacheKiB("0");
    EngineRun run = Open(enumerator.Get(), mode);
    for (int i = 0; i < rounds; ++i) {
      Factors peer_round = peer.Round();
      peer_factors.push_back(peer_round.wall);
      peer_cpu_factors.push_back(peer_round.cpu);
      EngineRun::Spoken spoken = run.Speak();
      factors.push_back(spoken.took / spoken.audio);
      cpu_factors.push_back(spoken.cpu / spoken.audio);
      synthesis_times.push_back(spoken.took);
    }
    peer.Stop();
    run.engine.Reset();
    run.dest->Release();
    run.sink->Release();
  }
  {
    SetCacheKiB("8192");
    EngineRun run = Open(enumerator.Get(), mode);
    run.Speak();  // fills the cache
    for (int i = 0; i < rounds; ++i) cached_times.push_back(run.Speak().took);
    run.engine.Reset();
    run.dest->Release();
    run.sink->Release();
  }
  enumerator.Reset();
  platform::CoUninitialize();

  double engine_factor = Median(factors);
  double peer_factor = Median(peer_factors);
  double synthesis = Median(synthesis_times);
  double cached = Median(cached_times);
  std::printf("text: %zu bytes, %d rounds, medians\n", std::strlen(kText), rounds);
  std::printf("real-time factor: engine %.4f, libespeak-ng alone %.4f, ratio %.2f (goal <= 1.25)\n", engine_factor,
              peer_factor, engine_factor / peer_factor);
  double engine_cpu = Median(cpu_factors);
  double peer_cpu = Median(peer_cpu_factors);
  std::printf("CPU seconds per audio second: engine %.4f, libespeak-ng alone %.4f, ratio %.2f\n", engine_cpu, peer_cpu,
              engine_cpu / peer_cpu);
  std::printf("hand-over: synthesis %.2f ms, cached repeat %.3f ms, %.0fx faster (goal >= 50)\n", synthesis * 1e3,
              cached * 1e3, synthesis / cached);
  if (!root.empty()) std::filesystem::remove_all(root);
  return 0;
}

// The TAPI line against its yardsticks, in one run:
//   - a digit the far end presses, until LineCallBack has put it in the line's digit
//     buffer, against the cross-thread post round trip (bench/platform) it is built on;
//   - call cycles (ring, answer, a one-second prompt, hang-up) through a line control
//     on a TAPI line, against the same cycle on a simulated board line, both at time
//     scale 1000. The cycles per real second are the counter "cycles".
//
// It runs under a machine root of its own (a temporary folder) with two TAPI devices.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <stdexcept>
#include <string>
#include <variant>

#include <qrvlx/qrvlx.h>

#include "bench/platform/post_round_trip.h"
#include "common/binding/runtime_files.h"
#include "platform/kernel/root.h"

namespace {

using qrvlx::app::Value;

constexpr std::int16_t kBoardLine = 1;

using FarEndFn = int (*)(const char*, char*, size_t);

// The far-end entry of a runtime ("TAPI32.DLL" or "LIBDXXMT.DLL").
FarEndFn FarEndOf(const char* runtime, const char* function) {
  void* lib = dlopen(DialAPIRuntimePath(runtime).c_str(), RTLD_NOW);
  auto fn = lib != nullptr ? reinterpret_cast<FarEndFn>(dlsym(lib, function)) : nullptr;
  if (fn == nullptr) throw std::runtime_error(std::string("no far end in ") + runtime);
  return fn;
}

// One far-end command; throws on ERR.
std::string FarEnd(FarEndFn fn, const std::string& command) {
  char reply[2048] = {};
  if (fn(command.c_str(), reply, sizeof reply) != 0) throw std::runtime_error(command + ": " + reply);
  return reply;
}
std::string TapiFarEnd(const std::string& command) {
  static const FarEndFn fn = FarEndOf("TAPI32.DLL", "qrvlx_tapi_farend_command");
  return FarEnd(fn, command);
}
std::string BoardFarEnd(const std::string& command) {
  static const FarEndFn fn = FarEndOf("LIBDXXMT.DLL", "qrvlx_farend_command");
  return FarEnd(fn, command);
}

long Number(const Value& v) {
  if (std::holds_alternative<std::int16_t>(v)) return std::get<std::int16_t>(v);
  if (std::holds_alternative<std::int32_t>(v)) return std::get<std::int32_t>(v);
  return -1;
}

// A form with one line control; counts its IncomingCall events.
class Bench {
 public:
  Bench() {
    form_.OnEvent([this](qrvlx::app::Line&, const std::string& event, std::vector<Value>&) {
      if (event == "IncomingCall") ++incoming_;
    });
    line_ = form_.AddLine("Line1");
    if (line_ == nullptr || !line_->Set("ErrorPopup", false)) throw std::runtime_error("no line control");
  }

  qrvlx::app::Line& Line() { return *line_; }

  void Assign(std::int16_t phoneLine) {
    if (!line_->SetPhoneLine(phoneLine)) throw std::runtime_error("PhoneLine " + std::to_string(phoneLine));
  }
  std::int16_t FirstTapiLine() { return static_cast<std::int16_t>(line_->GetPhonelineInfo(7).value_or(0)); }

  void WaitForCall(long before) {
    if (!form_.RunUntil([&] { return incoming_ > before; }, std::chrono::seconds(20)))
      throw std::runtime_error("no IncomingCall");
  }
  long Incoming() const { return incoming_; }

  // Ring, answer, the prompt, hang-up.
  void Cycle(const std::function<void()>& ring, const std::string& prompt) {
    const long before = incoming_;
    ring();
    WaitForCall(before);
    if (!line_->OffHook() || !line_->PlayWave(prompt) || !line_->OnHook()) throw std::runtime_error("cycle failed");
  }

  bool DigitArrived(long before) {
    return form_.RunUntil(
        [&] {
          const auto n = line_->Get("NrDigits");
          return n && Number(*n) > before;
        },
        std::chrono::seconds(20));
  }

 private:
  qrvlx::app::Form form_{true};
  qrvlx::app::Line* line_ = nullptr;
  long incoming_ = 0;
};

std::string Prompt() {
  const auto file = platform::MachineRoot() / "prompt.wav";
  if (std::filesystem::exists(file)) return file.string();
  // One second of 8-bit PCM at 8000 Hz.
  const std::uint32_t bytes = 8000;
  std::ofstream out(file, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out << "RIFF";
  u32(36 + bytes);
  out << "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(8000);
  u32(8000);
  u16(1);
  u16(8);
  out << "data";
  u32(bytes);
  for (std::uint32_t i = 0; i < bytes; ++i) out.put(static_cast<char>(0x80 + (i % 16)));
  return file.string();
}

void BM_PostRoundTrip(benchmark::State& state) { bench::PostRoundTrip(state); }
BENCHMARK(BM_PostRoundTrip)->UseRealTime();

void BM_FarEndDigitToLineCallBack(benchmark::State& state) {
  Bench b;
  b.Assign(b.FirstTapiLine());
  TapiFarEnd("SCALE 1000");
  const long before = b.Incoming();
  TapiFarEnd("RING 1 ani=5551234");
  b.WaitForCall(before);
  if (!b.Line().OffHook()) throw std::runtime_error("not answered");
  long buffered = 0;
  for (auto _ : state) {
    TapiFarEnd("DIGITS 1 5");
    if (!b.DigitArrived(buffered)) state.SkipWithError("digit lost");
    if (++buffered == 60) {
      state.PauseTiming();
      (void)b.Line().Call("ClearDigits");
      buffered = 0;
      state.ResumeTiming();
    }
  }
  (void)b.Line().OnHook();
}
BENCHMARK(BM_FarEndDigitToLineCallBack)->UseRealTime();

void BM_CallCycleTapiLine(benchmark::State& state) {
  Bench b;
  b.Assign(b.FirstTapiLine());
  TapiFarEnd("SCALE 1000");
  const std::string prompt = Prompt();
  for (auto _ : state) b.Cycle([] { TapiFarEnd("RING 1 ani=5551234"); }, prompt);
  state.counters["cycles"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CallCycleTapiLine)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CallCycleBoardLine(benchmark::State& state) {
  Bench b;
  b.Assign(kBoardLine);
  const std::string prompt = Prompt();
  // The caller rings until answered, so that a slow cycle does not lose its call.
  for (auto _ : state) b.Cycle([] { BoardFarEnd("RING 1 rings=10000"); }, prompt);
  state.counters["cycles"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CallCycleBoardLine)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // A machine root of its own, two TAPI devices, simulated time at 1000.
  char root[] = "/tmp/qrvlx-bench-tapi-XXXXXX";
  if (mkdtemp(root) == nullptr) return 1;
  setenv("QRVLX_ROOT", root, 1);
  setenv("QRVLX_TIME_SCALE", "1000", 1);
  std::filesystem::create_directories(platform::WindowsDirectory());
  std::ofstream(platform::WindowsDirectory() / "tapi.ini") << "[Line1]\nName=Bench line 1\nAddress=2001\n"
                                                              "[Line2]\nName=Bench line 2\nAddress=2002\n";
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  return 0;
}

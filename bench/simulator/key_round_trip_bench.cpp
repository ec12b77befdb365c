// A key pressed on the simulator until the digit queue's new text is back at the
// simulator (code 3 posted to the line control, code 9 sent back with the queue's
// atom), against a bare send round trip between the same two processes (a message
// sent to a window of the application process that answers at once).
//
// The application plays a long file meanwhile, as it would while a caller keys
// ahead: its pump handles both kinds of message, and with no stop tones no key ends
// the play or plays a tone. Each play takes one batch of keys (fewer than the
// queue's 64) and is ended by a far-end hang-up; the next starts once the
// application is off hook again. The first key of a batch also waits for the play
// to start, so it is not counted.
//
// The simulator is this program started again with "--simulator": a process of its
// own from the start, with none of the application's window state.
//
// Runs under a temporary machine root of its own. Usage: bench_simulator [batches]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include <qrvlx/qrvlx.h>
#include "platform/window/atoms.h"
#include "platform/window/window.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace platform;

constexpr int kKeysPerBatch = 60;
constexpr const char* kEchoClass = "BenchEcho";
constexpr const char* kSimulatorFlag = "--simulator";
constexpr UINT kWakeUp = WM_USER + 1;

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

struct Figures {
  std::vector<double> samples;
  double Mean() const {
    return std::accumulate(samples.begin(), samples.end(), 0.0) / static_cast<double>(samples.size());
  }
  double Median() {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
  }
};

// The simulator's side: presses keys and times them, and times bare sends. Tells
// the application it runs by closing `ready_fd` once its window exists.
int Simulator(int ready_fd, int batches) {
  const UINT dlm = RegisterWindowMessage("DLM_COMMAND");
  HWND owner = 0;
  long hook = 0;
  int queueTexts = 0;
  // The link's commands are sent, and a nested loop looks at its condition again
  // only after a posted message: each command posts a wake-up to this window.
  const HWND own = CreateWindow("DLTHIDDEN", "", [&](HWND window, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
    if (message != dlm) return 0;
    if (wparam == 6) owner = static_cast<HWND>(lparam);
    if (wparam == 7) hook = lparam;
    if (wparam == 9 && GlobalGetAtomName(static_cast<ATOM>(lparam))) ++queueTexts;
    PostMessage(window, kWakeUp, 0, 0);
    return 0;
  });
  if (own == 0) return 2;
  ::close(ready_fd);

  auto until = [](const std::function<bool()>& done) {
    return PumpMessagesUntil(done, std::chrono::seconds(60)) == PumpResult::kDone;
  };
  Figures keys, sends;
  for (int b = 0; b < batches; ++b) {
    if (!until([&] { return owner != 0 && hook == 1; })) return 4;
    const HWND echo = FindWindow(kEchoClass, nullptr);
    for (int k = 0; k < kKeysPerBatch; ++k) {
      const int expected = queueTexts + 1;
      const auto t0 = Clock::now();
      if (!PostMessage(owner, dlm, 3, '1')) return 5;
      if (!until([&] { return queueTexts >= expected; })) return 6;
      const auto t1 = Clock::now();
      if (SendMessage(echo, WM_USER, 0, 0) != 1) return 7;
      const auto t2 = Clock::now();
      if (k == 0) continue;
      keys.samples.push_back(Micros(t1 - t0));
      sends.samples.push_back(Micros(t2 - t1));
    }
    hook = 0;
    if (b + 1 == batches) PostMessage(owner, dlm, 2, 0);  // the simulator closes
    PostMessage(owner, dlm, 5, 0);                         // ends the play
  }
  DestroyWindow(own);
  const double keyMean = keys.Mean(), sendMean = sends.Mean();
  const double keyMedian = keys.Median(), sendMedian = sends.Median();
  std::printf("%zu keys during a play (mean, median):\n", keys.samples.size());
  std::printf("  key to queue text back   %8.1f us %8.1f us\n", keyMean, keyMedian);
  std::printf("  bare send round trip     %8.1f us %8.1f us\n", sendMean, sendMedian);
  std::printf("  ratio                    %8.2f    %8.2f     (goal <= 2)\n", keyMean / sendMean,
              keyMedian / sendMedian);
  return 0;
}

// The application's side: one line control on the simulated line, playing until
// the simulator closes.
int Application(const std::filesystem::path& vox) {
  const HWND echo = CreateWindow(kEchoClass, "", [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 1; });
  if (echo == 0) return 10;
  int result = 0;
  {
    qrvlx::app::Form form(true);
    qrvlx::app::Line* line = form.AddLine("Line1");
    auto connected = [line] {
      auto value = line->Get("DialetteConnected");
      return value.has_value() && std::get<bool>(*value);
    };
    if (line == nullptr || !line->Set("ErrorPopup", false) || !connected() || !line->SetPhoneLine(1)) {
      result = 11;
    } else {
      while (connected()) {
        if (!line->OffHook()) {
          result = 12;
          break;
        }
        // Ended by the far end's hang-up, an error the bench expects.
        (void)line->Call("PlayVox", {vox.string(), std::int16_t{0}, std::string()});
        if (connected() && !line->Call("ClearDigits")) {
          result = 13;
          break;
        }
      }
    }
  }
  DestroyWindow(echo);
  return result;
}

// Starts this program again as the simulator; answers its process id once its
// window exists, or -1.
pid_t StartSimulator(int batches) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const std::string fd = std::to_string(ready[1]);
  const std::string count = std::to_string(batches);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    ::execl("/proc/self/exe", "bench_simulator", kSimulatorFlag, fd.c_str(), count.c_str(), nullptr);
    std::_Exit(127);
  }
  ::close(ready[1]);
  char byte = 0;
  // The simulator closes its end once its window exists (or when it ends).
  while (::read(ready[0], &byte, 1) < 0 && errno == EINTR) {
  }
  ::close(ready[0]);
  return child;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], kSimulatorFlag) == 0)
    return Simulator(std::atoi(argv[2]), std::max(1, std::atoi(argv[3])));

  const int batches = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  char root[] = "/tmp/qrvlx-bench-simulator-XXXXXX";
  if (::mkdtemp(root) == nullptr) return 1;
  ::setenv("QRVLX_ROOT", root, 1);
  ::setenv("QRVLX_AUDIO", "file", 1);
  ::setenv("QRVLX_TIME_SCALE", "1", 1);
  const std::filesystem::path vox = std::filesystem::path(root) / "long.vox";
  // Ten minutes of 6 kHz ADPCM: the play outlasts every batch.
  std::ofstream(vox, std::ios::binary) << std::string(600 * 3000, '\x11');

  const pid_t child = StartSimulator(batches);
  const int app = child > 0 ? Application(vox) : 1;
  int status = 0;
  if (child > 0) ::waitpid(child, &status, 0);
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  const bool simulated = child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (app != 0) std::fprintf(stderr, "application failed: %d\n", app);
  if (!simulated) std::fprintf(stderr, "simulator failed: %d\n", status);
  return app == 0 && simulated ? 0 : 1;
}

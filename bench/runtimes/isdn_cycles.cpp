// Call set-up and clearing on the simulated boards, ISDN against analog, in one run:
// 23 analog channels go through ring, answer and the caller's hang-up, then 23 ISDN
// B-channels through offer, answer and drop, each until the cycles are done, at a time
// scale of 1000. Reports cycles per real second of each, their ratio, and the CPU.
//
//   bench_isdn_cycles [cycles, default 1000] [scale, default 1000] [channels, default 23]
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "dxxxlib.h"
#include <qrvlx/farend.h>
#include "isdnlib.h"
#include "srllib.h"

namespace {

// Cycles done, one count per kind: a cycle of the first kind still under way when its
// count is reached must not count for the second.
std::atomic<long> analog_cycles{0};
std::atomic<long> isdn_cycles{0};
std::atomic<long> failures{0};
long target = 1000;
std::mutex done_mu;
std::condition_variable done_cv;
std::vector<int> far_line_of_dev;  // far-end line number by device handle

void FarEnd(const std::string& command) {
  char reply[128];
  if (qrvlx_farend_command(command.c_str(), reply, sizeof reply) != 0) ++failures;
}

// One more cycle done: true while more are wanted. Cycles under way on other channels
// when the count is reached still finish, but start no new one.
bool CycleDone(std::atomic<long>& cycles) {
  if (++cycles < target) return true;
  std::lock_guard lock(done_mu);
  done_cv.notify_all();
  return false;
}

// The caller rings until answered: one who gave up after a ring (6 simulated seconds,
// 6 real milliseconds at scale 1000) would leave a slow machine's cycle unfinished.
constexpr const char* kAnalogRing = " rings=10000";

long AnalogHandler(unsigned long) {
  const int dev = static_cast<int>(sr_getevtdev(0));
  const long type = sr_getevttype(0);
  const int line = far_line_of_dev[static_cast<std::size_t>(dev)];
  if (type == TDX_CST) {
    const auto* cst = static_cast<const DX_CST*>(sr_getevtdatap(0));
    if (cst->cst_event == DE_RINGS && dx_sethook(dev, DX_OFFHOOK, EV_ASYNC) != 0) ++failures;
    if (cst->cst_event == DE_LCOF && dx_sethook(dev, DX_ONHOOK, EV_ASYNC) != 0) ++failures;
  } else if (type == TDX_SETHOOK) {
    if (ATDX_HOOKST(dev) == DX_OFFHOOK) FarEnd("HANGUP " + std::to_string(line));
    else if (CycleDone(analog_cycles)) FarEnd("RING " + std::to_string(line) + kAnalogRing);
  }
  return 0;
}

long IsdnHandler(unsigned long) {
  const int dev = static_cast<int>(sr_getevtdev(0));
  const long type = sr_getevttype(0);
  void* data = sr_getevtdatap(0);
  CRN crn = 0;
  if (cc_GetCRN(&crn, data) != 0) {
    ++failures;
    return 0;
  }
  switch (type) {
    case CCEV_OFFERED:
      if (cc_AnswerCall(crn, 0, EV_ASYNC) != 0) ++failures;
      break;
    case CCEV_ANSWERED:
      if (cc_DropCall(crn, CC_CAUSE_NORMAL_CLEARING, EV_ASYNC) != 0) ++failures;
      break;
    case CCEV_DROPCALL:
      if (cc_ReleaseCall(crn) != 0) ++failures;
      if (CycleDone(isdn_cycles)) FarEnd("RING " + std::to_string(far_line_of_dev[static_cast<std::size_t>(dev)]));
      break;
    default:
      break;
  }
  return 0;
}

double CpuSeconds() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

struct Result {
  double rate = 0;  // cycles per real second
  double cpu_per_cycle_us = 0;
};

// Starts one call on every far-end line and waits until `target` cycles are done.
Result Run(std::atomic<long>& cycles, const std::vector<int>& far_lines, const char* ring_extra) {
  const double cpu0 = CpuSeconds();
  const auto real0 = std::chrono::steady_clock::now();
  for (int line : far_lines) FarEnd("RING " + std::to_string(line) + ring_extra);
  {
    std::unique_lock lock(done_mu);
    done_cv.wait(lock, [&] { return cycles.load() >= target; });
  }
  const double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - real0).count();
  const double cpu = CpuSeconds() - cpu0;
  return {static_cast<double>(cycles.load()) / real, 1e6 * cpu / static_cast<double>(cycles.load())};
}

}  // namespace

int main(int argc, char** argv) {
  target = argc > 1 ? std::atol(argv[1]) : 1000;
  const double scale = argc > 2 ? std::atof(argv[2]) : 1000;
  const int count = argc > 3 ? std::atoi(argv[3]) : 23;

  // A machine root of our own: one analog board and one ISDN board of `count` each.
  auto root = std::filesystem::temp_directory_path() / ("qrvlx-bench-isdn-" + std::to_string(getpid()));
  std::filesystem::create_directories(root / "windows");
  std::ofstream(root / "windows" / "dialogic.ini")
      << "[Voice1]\nChannels=" << count << "\nAnalog=1\n[DTI1]\nTimeSlots=" << count << "\nMode=ISDN\n";
  setenv("QRVLX_ROOT", root.c_str(), 1);
  if (std::getenv("QRVLX_CAPTURE") == nullptr) setenv("QRVLX_CAPTURE", "0", 1);
  setenv("QRVLX_TIME_SCALE", std::to_string(scale).c_str(), 1);

  far_line_of_dev.assign(static_cast<std::size_t>(count) * 4 + 16, 0);
  std::vector<int> analog_lines, isdn_lines;
  for (int i = 1; i <= count; ++i) {
    const std::string name = "dxxxB1C" + std::to_string(i);
    const int dev = dx_open(name.c_str(), 0);
    if (dev < 0 || dx_setevtmsk(dev, DM_RINGS | DM_LCOFF) != 0 || sr_enbhdlr(dev, TDX_CST, AnalogHandler) != 0 ||
        sr_enbhdlr(dev, TDX_SETHOOK, AnalogHandler) != 0) {
      std::fprintf(stderr, "cannot set up %s\n", name.c_str());
      return 1;
    }
    far_line_of_dev[static_cast<std::size_t>(dev)] = i;
    analog_lines.push_back(i);
  }
  for (int i = 1; i <= count; ++i) {
    const std::string name = "dtiB1T" + std::to_string(i);
    LINEDEV dev = 0;
    CRN none = 0;
    if (cc_Open(&dev, name.c_str(), 0) != 0 || sr_enbhdlr(static_cast<int>(dev), EV_ANYEVT, IsdnHandler) != 0 ||
        cc_WaitCall(dev, &none, nullptr, 0, EV_ASYNC) != 0) {
      std::fprintf(stderr, "cannot set up %s\n", name.c_str());
      return 1;
    }
    far_line_of_dev[static_cast<std::size_t>(dev)] = count + i;
    isdn_lines.push_back(count + i);
  }

  const Result analog = Run(analog_cycles, analog_lines, kAnalogRing);
  const Result isdn = Run(isdn_cycles, isdn_lines, "");
  double load[3] = {};
  getloadavg(load, 3);
  std::printf("channels %d, scale %g, cycles %ld each, load average %.2f %.2f %.2f\n", count, scale, target, load[0],
              load[1], load[2]);
  std::printf("analog ring-answer-hang-up  %8.0f cycles/s, CPU %.0f us per cycle\n", analog.rate,
              analog.cpu_per_cycle_us);
  std::printf("ISDN offer-answer-drop      %8.0f cycles/s, CPU %.0f us per cycle\n", isdn.rate, isdn.cpu_per_cycle_us);
  std::printf("ISDN / analog rate          %8.2f (goal >= 0.80)\n", isdn.rate / analog.rate);
  std::printf("failures                    %ld\n", failures.load());
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return failures.load() == 0 ? 0 : 1;
}

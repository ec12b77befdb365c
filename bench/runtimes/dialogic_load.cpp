// 240 simulated channels, each playing a prompt and then recording an answer, over and
// over, at a time scale of 100 (a simulated minute in 0.6 s). Reports the events handled
// per second, the CPU time per simulated channel-second, whether the simulation kept
// pace with the scale, and the event latency (from the moment an operation ends in
// simulated time to the moment its handler runs).
//
//   bench_runtimes_dialogic [seconds of real time, default 5] [scale, default 100]
//                           [channels, default 240]
//
// With "routes" first, the same load on 60 T1 time slots, each cross-connected over the
// bus to a resource voice channel, against 60 analog channels on their built-in route,
// in one run: the two take turns for a number of rounds, and the CPU time per simulated
// channel-second of each is reported with their ratio.
//
//   bench_runtimes_dialogic routes [seconds per turn, default 3] [rounds, default 3]
//                                  [scale, default 100]
// QRVLX_CAPTURE=1 adds the capture of everything played (off by default here).
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dtilib.h"
#include "dxxxlib.h"
#include <qrvlx/farend.h>
#include "srllib.h"

namespace {

constexpr int kPromptSeconds = 5;
constexpr int kRecordSeconds = 5;

struct Channel {
  int dev = -1;
  int group = 0;  // routes: the turn it plays in
  int play_fd = -1;
  int rec_fd = -1;
  DX_IOTT play{};
  DX_IOTT rec{};
  DV_TPT play_tpt[2]{};
  DV_TPT rec_tpt[2]{};
};

std::vector<Channel> channels;
std::vector<int> channel_of_dev;
std::atomic<bool> running{true};
std::atomic<int> playing_group{0};
std::atomic<long> events{0};
std::atomic<long> failures{0};
std::mutex latency_mu;
std::vector<long long> latencies;
std::vector<long long> queue_waits;

void StartPlay(Channel& c) {
  if (dx_play(c.dev, &c.play, c.play_tpt, MD_PCM | RM_SR8 | EV_ASYNC) != 0) ++failures;
}

void StartRecord(Channel& c) {
  if (dx_rec(c.dev, &c.rec, c.rec_tpt, MD_PCM | RM_SR8 | EV_ASYNC) != 0) ++failures;
}

long Handler(unsigned long) {
  long lat = qrvlx_farend_event_latency_ns();
  long long queued = qrvlx_farend_event_queue_ns();
  long dev = sr_getevtdev(0);
  long type = sr_getevttype(0);
  ++events;
  {
    std::lock_guard lock(latency_mu);
    latencies.push_back(lat);
    queue_waits.push_back(queued);
  }
  if (!running) return 0;
  Channel& c = channels[static_cast<std::size_t>(channel_of_dev[static_cast<std::size_t>(dev)])];
  if (c.group != playing_group) return 0;  // a late end of the other turn
  if (type == TDX_PLAY) StartRecord(c);
  else if (type == TDX_RECORD) StartPlay(c);
  return 0;
}

double CpuSeconds() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

bool OpenChannel(Channel& c, const std::string& name, const std::filesystem::path& prompt,
                 const std::filesystem::path& recording) {
  c.dev = dx_open(name.c_str(), 0);
  if (c.dev < 0) {
    std::fprintf(stderr, "cannot open %s\n", name.c_str());
    return false;
  }
  if (static_cast<std::size_t>(c.dev) >= channel_of_dev.size())
    channel_of_dev.resize(static_cast<std::size_t>(c.dev) + 64, -1);
  c.play_fd = open(prompt.c_str(), O_RDONLY);
  c.rec_fd = open(recording.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  c.play = DX_IOTT{IO_DEV | IO_EOT, 0, c.play_fd, nullptr, 0, -1, nullptr, nullptr};
  c.rec = DX_IOTT{IO_DEV | IO_EOT, 0, c.rec_fd, nullptr, 0, -1, nullptr, nullptr};
  c.play_tpt[0] = DV_TPT{IO_CONT, DX_LCOFF, 1, TF_LCOFF, 0, 0, nullptr};
  c.play_tpt[1] = DV_TPT{IO_EOT, DX_DIGMASK, DM_P, TF_DIGMASK, 0, 0, nullptr};
  c.rec_tpt[0] = DV_TPT{IO_CONT, DX_LCOFF, 1, TF_LCOFF, 0, 0, nullptr};
  c.rec_tpt[1] = DV_TPT{IO_EOT, DX_MAXTIME, kRecordSeconds * 10, TF_MAXTIME, 0, 0, nullptr};
  return sr_enbhdlr(c.dev, TDX_PLAY, Handler) == 0 && sr_enbhdlr(c.dev, TDX_RECORD, Handler) == 0;
}

void WritePrompt(const std::filesystem::path& prompt) {
  std::ofstream out(prompt, std::ios::binary);
  for (int i = 0; i < 8000 * kPromptSeconds; ++i) out.put(static_cast<char>(i & 0x7F));
}

// One turn of a group: its channels start spread over one prompt and play and record
// for `seconds`; the CPU time per simulated channel-second, in microseconds.
double RunTurn(int group, int first, int count, double seconds, double scale) {
  playing_group = group;
  double cpu0 = CpuSeconds();
  long long sim0 = qrvlx_farend_now_ms();
  auto real0 = std::chrono::steady_clock::now();
  auto spread = std::chrono::duration<double>(kPromptSeconds / scale);
  for (int i = 0; i < count; ++i) {
    auto start_at = real0 + std::chrono::duration_cast<std::chrono::steady_clock::duration>(spread * i / count);
    while (std::chrono::steady_clock::now() < start_at) std::this_thread::yield();
    StartPlay(channels[static_cast<std::size_t>(first + i)]);
  }
  while (std::chrono::steady_clock::now() - real0 < std::chrono::duration<double>(seconds)) usleep(20000);
  double cpu = CpuSeconds() - cpu0;
  double sim = static_cast<double>(qrvlx_farend_now_ms() - sim0) / 1000.0;
  playing_group = -1;
  for (int i = 0; i < count; ++i) dx_stopch(channels[static_cast<std::size_t>(first + i)].dev, EV_SYNC);
  return 1e6 * cpu / (sim * count);
}

double LoadAverage() {
  double load[1] = {0};
  return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// 60 T1 time slots routed to resource voice channels against 60 analog channels.
int Routes(int argc, char** argv) {
  constexpr int kLines = 60;
  double seconds = argc > 2 ? std::atof(argv[2]) : 3;
  int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
  double scale = argc > 4 ? std::atof(argv[4]) : 100;
  auto root = std::filesystem::temp_directory_path() / ("qrvlx-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(root / "windows");
  std::ofstream(root / "windows" / "dialogic.ini")
      << "[Voice1]\nChannels=" << kLines << "\nAnalog=1\n[Voice2]\nChannels=" << kLines
      << "\nAnalog=0\n[DTI1]\nTimeSlots=" << kLines << "\nMode=T1\n";
  setenv("QRVLX_ROOT", root.c_str(), 1);
  if (std::getenv("QRVLX_CAPTURE") == nullptr) setenv("QRVLX_CAPTURE", "0", 1);
  setenv("QRVLX_TIME_SCALE", std::to_string(scale).c_str(), 1);
  auto prompt = root / "prompt.ulaw";
  WritePrompt(prompt);

  // Group 0: the analog channels; group 1: the resource channels, each cross-connected
  // to its time slot.
  channels.resize(2 * kLines);
  std::vector<int> slots(kLines);
  for (int i = 0; i < 2 * kLines; ++i) {
    Channel& c = channels[static_cast<std::size_t>(i)];
    c.group = i < kLines ? 0 : 1;
    const std::string name = (c.group == 0 ? "dxxxB1C" : "dxxxB2C") + std::to_string(i % kLines + 1);
    if (!OpenChannel(c, name, prompt, root / ("rec" + std::to_string(i) + ".ulaw"))) return 1;
    channel_of_dev[static_cast<std::size_t>(c.dev)] = i;
    if (c.group == 0) continue;
    const int slot_dev = dt_open(("dtiB1T" + std::to_string(i % kLines + 1)).c_str(), 0);
    long voice_slot = -1, line_slot = -1;
    SC_TSINFO voice{1, &voice_slot}, line{1, &line_slot};
    if (slot_dev < 0 || dx_getxmitslot(c.dev, &voice) != 0 || dt_getxmitslot(slot_dev, &line) != 0 ||
        dx_listen(c.dev, &line) != 0 || dt_listen(slot_dev, &voice) != 0) {
      std::fprintf(stderr, "cannot route %s\n", name.c_str());
      return 1;
    }
  }

  std::printf("%d lines, scale %g, %d rounds of %.1f s per route kind, load average %.2f\n", kLines, scale, rounds,
              seconds, LoadAverage());
  double sum[2] = {0, 0};
  for (int round = 0; round < rounds; ++round) {
    double us[2];
    for (int group : {0, 1}) us[group] = RunTurn(group, group * kLines, kLines, seconds, scale);
    std::printf("round %d: analog built-in %.2f us, T1 over the bus %.2f us per channel-second: ratio %.3f\n",
                round + 1, us[0], us[1], us[1] / us[0]);
    sum[0] += us[0];
    sum[1] += us[1];
  }
  std::printf("mean ratio (T1 routed / analog) %.3f, load average %.2f, start failures %ld\n", sum[1] / sum[0],
              LoadAverage(), failures.load());
  running = false;
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return failures.load() == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "routes") return Routes(argc, argv);
  double seconds = argc > 1 ? std::atof(argv[1]) : 5;
  double scale = argc > 2 ? std::atof(argv[2]) : 100;
  int count = argc > 3 ? std::atoi(argv[3]) : 240;

  // A machine root of our own with one analog board of `count` channels.
  auto root = std::filesystem::temp_directory_path() / ("qrvlx-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(root / "windows");
  std::ofstream(root / "windows" / "dialogic.ini") << "[Voice1]\nChannels=" << count << "\nAnalog=1\n";
  setenv("QRVLX_ROOT", root.c_str(), 1);
  if (std::getenv("QRVLX_CAPTURE") == nullptr) setenv("QRVLX_CAPTURE", "0", 1);
  setenv("QRVLX_TIME_SCALE", std::to_string(scale).c_str(), 1);

  auto prompt = root / "prompt.ulaw";
  WritePrompt(prompt);

  channels.resize(static_cast<std::size_t>(count));
  channel_of_dev.assign(static_cast<std::size_t>(count) * 2 + 16, -1);
  for (int i = 0; i < count; ++i) {
    Channel& c = channels[static_cast<std::size_t>(i)];
    if (!OpenChannel(c, "dxxxB1C" + std::to_string(i + 1), prompt, root / ("rec" + std::to_string(i) + ".ulaw")))
      return 1;
    channel_of_dev[static_cast<std::size_t>(c.dev)] = i;
  }

  double cpu0 = CpuSeconds();
  long long sim0 = qrvlx_farend_now_ms();
  auto real0 = std::chrono::steady_clock::now();
  // Calls do not all begin at the same instant: spread the first prompts over one prompt.
  auto spread = std::chrono::duration<double>(kPromptSeconds / scale);
  for (int i = 0; i < count; ++i) {
    auto start_at = real0 + std::chrono::duration_cast<std::chrono::steady_clock::duration>(spread * i / count);
    while (std::chrono::steady_clock::now() < start_at) std::this_thread::yield();
    StartPlay(channels[static_cast<std::size_t>(i)]);
  }
  while (std::chrono::steady_clock::now() - real0 < std::chrono::duration<double>(seconds))
    usleep(20000);
  running = false;
  double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - real0).count();
  double cpu = CpuSeconds() - cpu0;
  double sim = static_cast<double>(qrvlx_farend_now_ms() - sim0) / 1000.0;
  for (Channel& c : channels) dx_stopch(c.dev, EV_SYNC);
  usleep(200000);

  std::vector<long long> lat, queue;
  {
    std::lock_guard lock(latency_mu);
    lat = latencies;
    queue = queue_waits;
  }
  std::sort(lat.begin(), lat.end());
  std::sort(queue.begin(), queue.end());
  auto pct_of = [](const std::vector<long long>& v, double p) {
    return v.empty() ? 0.0 : static_cast<double>(v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))]) / 1e3;
  };
  auto pct = [&](double p) { return pct_of(lat, p); };
  double channel_seconds = sim * count;
  long expected = static_cast<long>(sim / kPromptSeconds) * count;  // one event per 5 s per channel
  std::printf("channels %d, scale %g, real %.2f s, simulated %.1f s per channel\n", count, scale, real, sim);
  std::printf("events handled        %ld (%.0f per second; about %ld expected at full pace)\n", events.load(),
              static_cast<double>(events.load()) / real, expected);
  std::printf("CPU                   %.2f s = %.0f %% of one core\n", cpu, 100.0 * cpu / real);
  std::printf("CPU per channel-second %.1f us (simulated)\n", 1e6 * cpu / channel_seconds);
  std::printf("event latency (us)    median %.0f, p90 %.0f, p99 %.0f, max %.0f\n", pct(0.5), pct(0.9), pct(0.99),
              pct(1.0));
  std::printf("  of which queued (us) median %.0f, p90 %.0f, p99 %.0f\n", pct_of(queue, 0.5), pct_of(queue, 0.9),
              pct_of(queue, 0.99));
  std::printf("start failures        %ld\n", failures.load());
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return failures.load() == 0 ? 0 : 1;
}

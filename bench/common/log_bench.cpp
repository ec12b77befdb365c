// Log throughput in lines per second, for one and for four writing processes,
// against the floor: the same open, seek to the end, write and close per line
// done by a bare loop in the same run.
//
//   bench_log [lines-per-process] [rounds]
//
// Each measurement starts its writers as real processes (this program re-run in
// a worker mode) under a fresh machine root and takes the best of the rounds.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/log.h"
#include "common/readprof.h"
#include "platform/kernel/root.h"

namespace {

constexpr const char* kText = "@M Method:PlayVox() FileName=/srv/voice/greeting.vox SkipSecs=0";

std::string self;

int WorkerLog(long lines) {
  ResetSettings();
  ReadControlSettings();
  LogInit();
  LogEnable();
  LogSetID('V');
  LogSetLine(1);
  for (long i = 0; i < lines; ++i) LogPrintf("%s %ld\n", kText, i);
  LogExit();
  return 0;
}

int WorkerBare(long lines) {
  std::string path = (platform::MachineRoot() / "bare.log").string();
  char line[256];
  for (long i = 0; i < lines; ++i) {
    int n = std::snprintf(line, sizeof line, "052814.1 03/01 V01 %s %ld\r\n", kText, i);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return 1;
    if (::lseek(fd, 0, SEEK_END) < 0) return 1;
    if (::write(fd, line, static_cast<std::size_t>(n)) != n) return 1;
    ::close(fd);
  }
  return 0;
}

// Runs `processes` workers of a kind at once; returns lines per second.
double Measure(const char* kind, int processes, long lines) {
  char pattern[] = "/tmp/qrvlx-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::exit(1);
  setenv("QRVLX_ROOT", pattern, 1);
  std::filesystem::create_directories(std::filesystem::path(pattern) / "windows");
  std::FILE* ini = std::fopen((std::string(pattern) + "/windows/qrvlx.ini").c_str(), "w");
  std::fputs("[Control]\r\nMaxLogFileSize=2000000000\r\n", ini);
  std::fclose(ini);

  auto start = std::chrono::steady_clock::now();
  std::vector<pid_t> children;
  for (int p = 0; p < processes; ++p) {
    pid_t pid = fork();
    if (pid == 0) {
      std::string count = std::to_string(lines);
      execl(self.c_str(), self.c_str(), "--worker", kind, count.c_str(), nullptr);
      _exit(127);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "worker %s failed\n", kind);
      std::exit(1);
    }
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::filesystem::remove_all(pattern);
  return static_cast<double>(lines) * processes / seconds;
}

}  // namespace

int main(int argc, char** argv) {
  self = std::filesystem::read_symlink("/proc/self/exe").string();
  if (argc == 4 && std::strcmp(argv[1], "--worker") == 0) {
    long lines = std::atol(argv[3]);
    return std::strcmp(argv[2], "log") == 0 ? WorkerLog(lines) : WorkerBare(lines);
  }
  long lines = argc > 1 ? std::atol(argv[1]) : 20000;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  std::printf("%-10s %14s %14s %8s\n", "processes", "log lines/s", "floor lines/s", "ratio");
  for (int processes : {1, 4}) {
    double best_log = 0;
    double best_bare = 0;
    for (int r = 0; r < rounds; ++r) {
      // Alternate so that both see the same machine load.
      best_bare = std::max(best_bare, Measure("bare", processes, lines));
      best_log = std::max(best_log, Measure("log", processes, lines));
    }
    std::printf("%-10d %14.0f %14.0f %8.2f\n", processes, best_log, best_bare, best_bare / best_log);
  }
  return 0;
}

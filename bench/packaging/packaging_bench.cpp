// Installing: setup --prefix against cp -a of the same distribution, and the
// launcher on an installed root against a program that only exits.
//
// The distribution is made once from the build tree, in the installed shape: the
// programs, the shared libraries (links kept) and the prompt files, all real
// files, so both copies read and write the same bytes. Every iteration installs
// into a fresh empty folder of a fresh machine root; removing it is not timed.
// Besides real time, each benchmark reports the processor time its programs used
// (child_cpu_ms per run), which a busy machine disturbs far less.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/kernel/registry.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const fs::path kBuild = QRVLX_BUILD_DIR;
constexpr const char* kPrograms[] = {"setup", "launcher", "voxconv", "ipftool", "qrvlx-phrase", "farend", "ivr-demo"};

double ChildCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Reports the programs' processor time per iteration.
class ChildCpu {
 public:
  explicit ChildCpu(benchmark::State& state) : state_(state), start_(ChildCpuMs()) {}
  ~ChildCpu() {
    state_.counters["child_cpu_ms"] = benchmark::Counter(ChildCpuMs() - start_, benchmark::Counter::kAvgIterations);
  }
  ChildCpu(const ChildCpu&) = delete;
  ChildCpu& operator=(const ChildCpu&) = delete;

 private:
  benchmark::State& state_;
  double start_;
};

int Run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::vector<std::string> words = args;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Scratch {
  fs::path folder;
  fs::path dist;
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "qrvlx-bench-XXXXXX").string();
    folder = mkdtemp(pattern.data());
    dist = folder / "dist";
    fs::create_directories(dist / "bin");
    for (const char* program : kPrograms) {
      if (fs::exists(kBuild / "bin" / program)) fs::copy(kBuild / "bin" / program, dist / "bin" / program);
    }
    fs::create_directories(dist / "lib");
    for (const auto& entry : fs::directory_iterator(kBuild / "lib")) {
      const std::string name = entry.path().filename().string();
      if (name.find(".so") == std::string::npos) continue;
      fs::copy(entry.path(), dist / "lib" / name, fs::copy_options::copy_symlinks);
    }
    fs::create_directories(dist / "share/qrvlx");
    fs::copy(kBuild / "share/qrvlx/prompts", dist / "share/qrvlx/prompts", fs::copy_options::recursive);
    setenv("QRVLX_ROOT", (folder / "root").c_str(), 1);
  }
  ~Scratch() { fs::remove_all(folder); }
};

Scratch& TheScratch() {
  static Scratch scratch;
  return scratch;
}

// Each iteration: a fresh machine root and an absent target folder. `tree` is the
// distribution's top folder; cp copies the folders setup copies.
void Install(benchmark::State& state, const fs::path& tree, bool with_setup) {
  Scratch& s = TheScratch();
  const fs::path target = s.folder / "target";
  const fs::path root = s.folder / "root";
  std::vector<std::string> cp = {"/bin/cp", "-a"};
  for (const char* folder : {"bin", "lib", "include", "share"}) {
    if (fs::exists(tree / folder)) cp.push_back((tree / folder).string());
  }
  cp.push_back(target.string());
  ChildCpu cpu(state);
  for (auto _ : state) {
    int code = 0;
    if (with_setup) {
      code = Run({(tree / "bin/setup").string(), "--prefix", target.string()});
    } else {
      fs::create_directory(target);  // cp -a of several folders needs the target made
      code = Run(cp);
    }
    state.PauseTiming();
    if (code != 0) state.SkipWithError("the copy failed");
    fs::remove_all(target);
    fs::remove_all(root);
    state.ResumeTiming();
  }
}

// The installed shape: the user programs, the shared libraries, the prompts.
void BM_CpA(benchmark::State& state) { Install(state, TheScratch().dist, false); }
void BM_SetupPrefix(benchmark::State& state) { Install(state, TheScratch().dist, true); }
// The build tree as setup finds it when run from there: every program and library
// of the build, tests and benchmarks included.
void BM_CpA_BuildTree(benchmark::State& state) { Install(state, kBuild, false); }
void BM_SetupPrefix_BuildTree(benchmark::State& state) { Install(state, kBuild, true); }

void BM_ExitOnly(benchmark::State& state) {
  const std::string program = (kBuild / "bin/bench_exit_only").string();
  ChildCpu cpu(state);
  for (auto _ : state) benchmark::DoNotOptimize(Run({program}));
}

void BM_LauncherInstalled(benchmark::State& state) {
  Scratch& s = TheScratch();
  (void)platform::registry::CreateKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorvel\\Qrvlx");
  const std::string program = (s.dist / "bin/launcher").string();
  ChildCpu cpu(state);
  for (auto _ : state) {
    if (Run({program, "Quorvel\\Qrvlx"}) != 0) state.SkipWithError("the launcher did not find the product");
  }
  fs::remove_all(s.folder / "root");
}

BENCHMARK(BM_CpA)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_SetupPrefix)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_CpA_BuildTree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_SetupPrefix_BuildTree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ExitOnly)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_LauncherInstalled)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();

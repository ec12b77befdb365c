// main() for every test program: a private machine root and child-process mode.
#include "tests/support/test_main.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace testing_support {
namespace {

// Kept as a function-local static so that QRVLX_CHILD's static initializers in any test file find
// the map already built, whatever order statics are initialized in.
std::map<std::string, ChildBody>& Children() {
  static std::map<std::string, ChildBody> children;
  return children;
}

// mkdtemp creates the folder and replaces the trailing XXXXXX in place, so the returned path is
// the created folder; failure aborts because no test can run without it.
std::filesystem::path MakeTempDir(const char* prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / prefix).string() + "XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  return pattern;
}

// Set by main before any test runs; SpawnChild re-executes this path.
std::string self_path;

}  // namespace

// Registering a name again replaces the earlier body; the constant true lets the call initialize a
// static bool.
bool RegisterChild(const char* name, ChildBody body) {
  Children()[name] = body;
  return true;
}

// The child's argv is the program path, "--qrvlx-child=" plus the name, then args; if execv fails,
// _exit(127) ends the forked copy without running the parent's exit handlers. The parent gets the
// pid, or -1 if fork failed.
pid_t SpawnChild(const std::string& name, const std::vector<std::string>& args) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<std::string> argv_strings{self_path, "--qrvlx-child=" + name};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : argv_strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    execv(self_path.c_str(), argv.data());
    std::perror("execv");
    _exit(127);
  }
  return pid;
}

// Waiting is retried when interrupted by a signal; a child killed by signal 9 reports 128 + 9 =
// 137.
int WaitChild(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

TempRoot::TempRoot() : path_(MakeTempDir("qrvlx-root-")) {
  if (const char* old = std::getenv("QRVLX_ROOT")) {
    previous_ = old;
    had_previous_ = true;
  }
  setenv("QRVLX_ROOT", path_.c_str(), 1);
}

TempRoot::~TempRoot() {
  if (had_previous_) {
    setenv("QRVLX_ROOT", previous_.c_str(), 1);
  } else {
    unsetenv("QRVLX_ROOT");
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

TempDir::TempDir() : path_(MakeTempDir("qrvlx-tmp-")) {}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace testing_support

int main(int argc, char** argv) {
  char exe[4096];
  // readlink writes no terminator, hence one byte kept back and the explicit length; if it fails,
  // argv[0] is used.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  testing_support::self_path = n > 0 ? std::string(exe, static_cast<size_t>(n)) : argv[0];

  constexpr const char* kChildFlag = "--qrvlx-child=";
  // In child mode the body receives the arguments after the flag, and an unknown name exits with
  // 127, the same status as a failed execv.
  if (argc > 1 && std::strncmp(argv[1], kChildFlag, std::strlen(kChildFlag)) == 0) {
    std::string name = argv[1] + std::strlen(kChildFlag);
    auto it = testing_support::Children().find(name);
    if (it == testing_support::Children().end()) {
      std::fprintf(stderr, "no child body named %s\n", name.c_str());
      return 127;
    }
    return it->second(std::vector<std::string>(argv + 2, argv + argc));
  }

  // The whole program gets a private root unless one is given.
  std::optional<testing_support::TempRoot> root;
  // A spawned child inherits QRVLX_ROOT and so skips this, sharing the parent's root; the root is
  // removed when main returns.
  if (std::getenv("QRVLX_ROOT") == nullptr) root.emplace();

  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// Support for the project's test programs.
//
// Every test program runs under a machine root of its own: main() points QRVLX_ROOT
// at a fresh temporary folder before any test starts (unless the environment already
// names one, as it does for a child process) and removes it afterwards.
//
// Cross-process tests run real processes: a test program registers child bodies with
// QRVLX_CHILD and starts them with SpawnChild, which re-executes the same program in
// child mode. The child inherits the environment, so it shares the machine root.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

using ChildBody = int (*)(const std::vector<std::string>& args);

// Registers a child body by name; used through QRVLX_CHILD.
bool RegisterChild(const char* name, ChildBody body);

// Starts this program as a child process running the named body with the given
// arguments; returns its pid. The body's return value is the child's exit status.
pid_t SpawnChild(const std::string& name, const std::vector<std::string>& args = {});

// Waits for a child and returns its exit status, or 128 + signal if it was killed.
int WaitChild(pid_t pid);

// A fresh machine root for one test: sets QRVLX_ROOT while it lives, restores the
// previous value and removes the folder when it goes.
class TempRoot {
 public:
  TempRoot();
  ~TempRoot();
  TempRoot(const TempRoot&) = delete;
  TempRoot& operator=(const TempRoot&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::string previous_;
  bool had_previous_ = false;
};

// A fresh temporary folder, removed when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace testing_support

#define QRVLX_CHILD(name)                                                              \
  static int qrvlx_child_##name(const std::vector<std::string>& args);                 \
  [[maybe_unused]] static const bool qrvlx_child_registered_##name =                   \
      ::testing_support::RegisterChild(#name, qrvlx_child_##name);                     \
  static int qrvlx_child_##name([[maybe_unused]] const std::vector<std::string>& args)

// The dialette program run as a test's peer: its own process in the test's machine
// root, its output collected in files, its end observable from a message loop.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dialette_test {

class DialetteProcess {
 public:
  // Starts bin/dialette with the arguments; output goes to files in `scratch`.
  DialetteProcess(const std::vector<std::string>& args, const std::filesystem::path& scratch);
  ~DialetteProcess();
  DialetteProcess(const DialetteProcess&) = delete;
  DialetteProcess& operator=(const DialetteProcess&) = delete;

  pid_t pid() const { return pid_; }
  // The exit status once the process ended (128 + signal when killed), without waiting.
  std::optional<int> Ended();
  // Runs the calling thread's messages until the process ends or the time runs out;
  // the exit status, or nullopt on time-out.
  std::optional<int> PumpUntilEnded(std::chrono::milliseconds limit = std::chrono::seconds(60));
  std::string Output() const;
  std::string Errors() const;

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::filesystem::path out_, err_;
};

// bin/dialette of the build.
std::string DialetteProgram();

}  // namespace dialette_test

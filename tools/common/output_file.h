// An output file that appears under its name only when complete.
//
// The data goes to a hidden temporary file in the target's folder; Commit() renames it
// over the target. Until then nothing exists under the target's name, and a failure,
// an early return or an interrupt (SIGINT, SIGTERM, SIGHUP) removes the temporary file,
// so no half-written output is ever left behind.
#pragma once

#include <filesystem>
#include <string>

namespace voxconv {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Creates the temporary file next to target; false with a message on failure.
  [[nodiscard]] bool Create(const std::filesystem::path& target, std::string& error);
  [[nodiscard]] int fd() const { return fd_; }
  // Closes the file and renames it over the target; false with a message on failure
  // (the temporary file is then removed).
  [[nodiscard]] bool Commit(std::string& error);

 private:
  void Discard();

  std::filesystem::path target_;
  std::string temporary_;
  int fd_ = -1;
};

}  // namespace voxconv

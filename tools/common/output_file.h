// An output file of a command-line tool that appears under its name only when
// complete.
//
// The data goes to a hidden temporary file in the target's folder; Commit() renames it
// over the target. Until then nothing changes under the target's name: a failure, an
// early return, a full disk or an interrupt (SIGINT, SIGTERM, SIGHUP, SIGQUIT) removes
// the temporary file and leaves an existing target as it was. A target that is a
// symbolic link is written where the link points, the link itself stays. SIGXFSZ is
// ignored, so a write past the file size limit fails with EFBIG like any other write
// error instead of killing the tool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace tools {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Creates the temporary file next to target; false with a message on failure.
  [[nodiscard]] bool Create(const std::filesystem::path& target, std::string& error);
  [[nodiscard]] int fd() const { return fd_; }
  // Writes all the bytes; false with a message (and the reason) on failure.
  [[nodiscard]] bool Write(std::span<const std::uint8_t> bytes, std::string& error);
  // Flushes and closes the file and renames it over the target; false with a message
  // on failure (the temporary file is then removed).
  [[nodiscard]] bool Commit(std::string& error);

 private:
  void Discard();

  std::filesystem::path target_;  // where the data goes: links resolved
  std::string shown_;             // the name as the user gave it, for messages
  std::string temporary_;
  int fd_ = -1;
};

// True when both names lead to one existing file (links followed).
[[nodiscard]] bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace tools

// What every harness needs around the code under test: a machine root of its own,
// error boxes and dialogs answered silently, and input bytes turned into files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace fuzz {

// Points QRVLX_ROOT at a fresh temporary folder (once per process) and installs a
// prompter that takes every dialog's default answer without printing it. Returns the
// root.
const std::filesystem::path& Setup();

// Replaces the file at path with the bytes.
void WriteFile(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size);

// The input as an open file that never touches the disk: one memory file for the
// process, rewritten for each input (creating one per input costs more than most
// parsers do). path() names it for code that opens files by name.
class MemoryFile {
 public:
  static MemoryFile& Get();
  // Replaces the contents with the bytes and puts the offset back to the start;
  // false when the bytes could not be written.
  bool Write(const std::uint8_t* data, std::size_t size);
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

 private:
  MemoryFile();
  ~MemoryFile();
  int fd_;
  std::string path_;
};

// The bytes as text, NUL bytes included.
inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Splits the input at the first occurrence of the separator; the second part is empty
// when there is none. Lets one input carry two files or a file and a command.
std::pair<std::string_view, std::string_view> Split(std::string_view input, std::string_view separator);

// A far end's "SPEAK <line> <file> ..." command with the file it names replaced by
// `file`, so that an input never makes the far end read a file of its choosing;
// nullopt for a SPEAK that names no file.
std::optional<std::string> SpeakFile(std::string_view command, std::string_view file);

// Runs the far-end commands of `commands`, one per line, at most `max_commands` of them.
// A SPEAK is made to name `speak_path` instead of its own file (one naming none is
// skipped), and the first one writes `speak_bytes` there.
void ForEachFarEndCommand(std::string_view commands, std::size_t max_commands, const std::string& speak_path,
                          std::string_view speak_bytes, const std::function<void(const std::string&)>& run);

}  // namespace fuzz

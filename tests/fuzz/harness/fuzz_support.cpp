// The harnesses' common set-up.
#include "tests/fuzz/harness/fuzz_support.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <utility>

#include "platform/ui/prompter.h"

namespace fuzz {
namespace {

// Returns each dialog's default answer without showing it.
class SilentPrompter final : public platform::ui::Prompter {
 public:
  platform::ui::Answer Show(const platform::ui::Dialog& dialog) override {
    return platform::ui::DefaultAnswer(dialog);
  }
};

std::filesystem::path MakeRoot() {
  // mkdtemp replaces the XXXXXX in place, so pattern ends up holding the created folder's name.
  // Without a root no harness can run, hence the abort.
  std::string pattern = (std::filesystem::temp_directory_path() / "qrvlx-fuzz-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  ::setenv("QRVLX_ROOT", pattern.c_str(), 1);
  ::setenv("QRVLX_CAPTURE", "0", 1);
  platform::ui::SetPrompter(std::make_shared<SilentPrompter>());
  return pattern;
}

// The root goes away with the process, whatever the harness did in it.
struct Root {
  // MakeRoot runs when the Root static is first built, so the environment and the prompter are set
  // before any harness code reads them.
  std::filesystem::path path = MakeRoot();
  ~Root() {
    // The error_code overload keeps a failed removal at exit from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

}  // namespace

const std::filesystem::path& Setup() {
  // A function-local static: the first call creates the root, later calls return the same path,
  // and the folder is removed when the process exits.
  static Root root;
  return root.path;
}

void WriteFile(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

MemoryFile& MemoryFile::Get() {
  static MemoryFile file;
  return file;
}

// An anonymous in-memory file; its /proc/self/fd path lets code that opens files by name reach it.
MemoryFile::MemoryFile() : fd_(::memfd_create("fuzz-input", MFD_CLOEXEC)) {
  if (fd_ < 0) std::abort();
  path_ = "/proc/self/fd/" + std::to_string(fd_);
}

MemoryFile::~MemoryFile() { ::close(fd_); }

bool MemoryFile::Write(const std::uint8_t* data, std::size_t size) {
  // Truncating first keeps a shorter input from leaving the tail of the previous one. The loop
  // repeats partial writes, and a write of zero or fewer bytes gives false.
  if (::ftruncate(fd_, 0) != 0) return false;
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  // pwrite leaves the file offset alone; seeking to 0 lets readers of fd() start at the first
  // byte.
  return ::lseek(fd_, 0, SEEK_SET) == 0;
}

std::pair<std::string_view, std::string_view> Split(std::string_view input, std::string_view separator) {
  const std::size_t at = input.find(separator);
  if (at == std::string_view::npos) return {input, {}};
  return {input.substr(0, at), input.substr(at + separator.size())};
}

std::optional<std::string> SpeakFile(std::string_view command, std::string_view file) {
  // The search starts at index 6, past "SPEAK ". For "SPEAK 1 x.wav after=1000", line_end is 7 and
  // file_end is 13, so the result is "SPEAK 1 " + file + " after=1000"; "SPEAK 1" alone gives
  // nullopt.
  const std::size_t line_end = command.find(' ', 6);
  if (line_end == std::string_view::npos) return std::nullopt;
  const std::size_t file_end = command.find(' ', line_end + 1);
  std::string replaced(command.substr(0, line_end + 1));
  replaced += file;
  if (file_end != std::string_view::npos) replaced += command.substr(file_end);
  return replaced;
}

void ForEachFarEndCommand(std::string_view commands, std::size_t max_commands, const std::string& speak_path,
                          std::string_view speak_bytes, const std::function<void(const std::string&)>& run) {
  bool written = false;
  std::string_view rest = commands;
  // Skipped SPEAKs still count towards max_commands, and an empty line is run as an empty command.
  for (std::size_t n = 0; n < max_commands && !rest.empty(); ++n) {
    const auto [line, next] = Split(rest, "\n");
    rest = next;
    std::string command(line);
    if (command.starts_with("SPEAK")) {
      std::optional<std::string> speaking = SpeakFile(command, speak_path);
      if (!speaking) continue;
      // The file is written once per call, at the first SPEAK that names a file, so inputs without
      // one never touch the disk.
      if (!written) {
        WriteFile(speak_path, reinterpret_cast<const std::uint8_t*>(speak_bytes.data()), speak_bytes.size());
        written = true;
      }
      command = std::move(*speaking);
    }
    run(command);
  }
}

}  // namespace fuzz

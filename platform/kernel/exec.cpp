// WinExec: a program started by command line, detached and never waited for.
#include "platform/kernel/exec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace platform {
namespace {

namespace fs = std::filesystem;

// The two ends of the pipe through which the started program's side reports a
// failed exec; closed on every path.
class ErrorPipe {
 public:
  ErrorPipe() {
    if (::pipe2(fds_, O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
  }
  ~ErrorPipe() {
    CloseWriteEnd();
    if (fds_[0] >= 0) ::close(fds_[0]);
  }
  ErrorPipe(const ErrorPipe&) = delete;
  ErrorPipe& operator=(const ErrorPipe&) = delete;

  bool ok() const { return fds_[0] >= 0; }
  int read_end() const { return fds_[0]; }
  int write_end() const { return fds_[1]; }
  void CloseWriteEnd() {
    if (fds_[1] >= 0) ::close(fds_[1]);
    fds_[1] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
};

bool IsRunnableFile(const fs::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The folders searched for a program named without a folder, in Windows order.
std::vector<fs::path> SearchFolders() {
  std::vector<fs::path> folders;
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) folders.push_back(self.parent_path());
  fs::path current = fs::current_path(ec);
  if (!ec) folders.push_back(current);
  if (const char* path = std::getenv("PATH"); path != nullptr) {
    std::string_view rest = path;
    while (true) {
      auto colon = rest.find(':');
      std::string_view entry = rest.substr(0, colon);
      folders.push_back(entry.empty() ? current : fs::path(entry));  // an empty entry is the current folder
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  return folders;
}

void ReportExecFailure(int fd, int error) {
  // Only async-signal-safe calls here: this runs in the child of a fork.
  [[maybe_unused]] ssize_t written = ::write(fd, &error, sizeof error);
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view command_line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  bool quoted = false;
  for (char c : command_line) {
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

std::string ProgramFileName(std::string_view name) {
  std::string file;
  for (char c : name) file += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (file.size() > 4 && file.ends_with(".exe")) file.resize(file.size() - 4);
  return file;
}

std::optional<fs::path> FindProgram(std::string_view name) {
  std::string path(name);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  const auto slash = path.rfind('/');
  if (slash != std::string::npos) {
    // A name with a folder is used as written; only its file name is mapped.
    fs::path file = fs::path(path.substr(0, slash + 1)) / ProgramFileName(path.substr(slash + 1));
    if (IsRunnableFile(file)) return file;
    return std::nullopt;
  }
  const std::string file = ProgramFileName(path);
  if (file.empty()) return std::nullopt;
  for (const fs::path& folder : SearchFolders()) {
    if (IsRunnableFile(folder / file)) return folder / file;
  }
  return std::nullopt;
}

UINT WinExec(const char* command_line, UINT /*show*/) {
  if (command_line == nullptr) return ERROR_FILE_NOT_FOUND;
  std::vector<std::string> words = SplitCommandLine(command_line);
  if (words.empty()) return ERROR_FILE_NOT_FOUND;
  std::optional<fs::path> program = FindProgram(words[0]);
  if (!program) {
    std::string folder = words[0];
    for (char& c : folder) {
      if (c == '\\') c = '/';
    }
    const auto slash = folder.rfind('/');
    std::error_code ec;
    if (slash != std::string::npos && slash > 0 && !fs::is_directory(folder.substr(0, slash), ec)) {
      return ERROR_PATH_NOT_FOUND;
    }
    return ERROR_FILE_NOT_FOUND;
  }

  // Everything the forked children use is made before the fork.
  const std::string file = program->string();
  words[0] = file;
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  ErrorPipe pipe;
  if (!pipe.ok()) return 0;
  const pid_t middle = ::fork();
  if (middle < 0) return 0;
  if (middle == 0) {
    // The middle process: a session of its own, one more fork, and gone, so that
    // init adopts the program and reaps it.
    ::setsid();
    const pid_t program_pid = ::fork();
    if (program_pid != 0) {
      if (program_pid < 0) ReportExecFailure(pipe.write_end(), errno);
      ::_exit(0);
    }
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    ::execv(file.c_str(), argv.data());
    ReportExecFailure(pipe.write_end(), errno);
    ::_exit(127);
  }
  pipe.CloseWriteEnd();
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  // The pipe reads end-of-file once the program has replaced itself (the write
  // end closes on exec), or an error number if it could not.
  int error = 0;
  ssize_t got;
  while ((got = ::read(pipe.read_end(), &error, sizeof error)) < 0 && errno == EINTR) {
  }
  if (got == 0) return 33;
  if (got == static_cast<ssize_t>(sizeof error) && (error == ENOEXEC || error == EACCES)) return ERROR_BAD_FORMAT;
  return got == static_cast<ssize_t>(sizeof error) && error == ENOENT ? ERROR_FILE_NOT_FOUND : 0;
}

}  // namespace platform

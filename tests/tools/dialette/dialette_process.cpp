// dialette as a test's peer process.
#include "tests/tools/dialette/dialette_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/window/window.h"

namespace dialette_test {
namespace {

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

std::string DialetteProgram() {
  const char* bin = std::getenv("QRVLX_BIN_DIR");
  // Without QRVLX_BIN_DIR the program is looked for in the current directory.
  return std::string(bin ? bin : ".") + "/dialette";
}

DialetteProcess::DialetteProcess(const std::vector<std::string>& args, const std::filesystem::path& scratch)
    : out_(scratch / "dialette.out"), err_(scratch / "dialette.err") {
  const std::string program = DialetteProgram();
  pid_ = fork();
  // In the child, stdin reads from /dev/null and stdout and stderr go to freshly truncated files;
  // argv[0] is the program path.
  if (pid_ == 0) {
    const int o = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(o, 1);
    dup2(e, 2);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails; _exit skips the parent's exit handlers, and Ended later
    // reports 127.
    _exit(127);
  }
}

DialetteProcess::~DialetteProcess() {
  // A process still running is killed and reaped, so none is left behind as a zombie.
  if (pid_ > 0 && !Ended()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::optional<int> DialetteProcess::Ended() {
  // The status is kept once reaped, since waitpid cannot report the same child twice; a failed
  // fork leaves pid_ at -1 and the status unset.
  if (status_ || pid_ <= 0) return status_;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) != pid_) return std::nullopt;
  // A signal death maps to 128 + signal number, so SIGKILL (9) gives 137.
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return status_;
}

std::optional<int> DialetteProcess::PumpUntilEnded(std::chrono::milliseconds limit) {
  // A timer wakes the loop to look at the child between the messages it brings.
  const platform::HWND ticker =
      platform::CreateWindow("DialetteTestTicker", "", [](platform::HWND, platform::UINT, platform::WPARAM,
                                                          platform::LPARAM) -> platform::LRESULT { return 0; });
  // The window exists only to receive a timer message every 10 ms, which wakes the loop so the
  // predicate is checked again.
  platform::SetTimer(ticker, 1, 10);
  platform::PumpMessagesUntil([&] { return Ended().has_value(); }, limit);
  platform::DestroyWindow(ticker);
  // Checked once more after the loop: the exit status, or nullopt when the limit ran out first.
  return Ended();
}

std::string DialetteProcess::Output() const { return Slurp(out_); }
std::string DialetteProcess::Errors() const { return Slurp(err_); }

}  // namespace dialette_test

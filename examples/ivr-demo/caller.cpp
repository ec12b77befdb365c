// The scripted caller of the demo: a separate process that plays the person on the
// far end of line 1. It waits for the application's cues on a pipe and drives the
// simulated line with the farend tool, as a person at a terminal would.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "demo.h"

namespace demo {
namespace {

// The farend tool, reading commands from its standard input: a command a line, a
// reply a line on its standard output.
class FarEnd {
 public:
  explicit FarEnd(std::filesystem::path tool) : tool_(std::move(tool)) {}
  FarEnd(const FarEnd&) = delete;
  FarEnd& operator=(const FarEnd&) = delete;

  bool Connect() {
    int commands[2];
    int replies[2];
    if (pipe2(commands, O_CLOEXEC) != 0) return false;
    if (pipe2(replies, O_CLOEXEC) != 0) {
      close(commands[0]);
      close(commands[1]);
      return false;
    }
    pid_ = StartProgram({tool_.string()}, commands[0], replies[1]);
    close(commands[0]);
    close(replies[1]);
    fd_ = commands[1];
    replyFd_ = replies[0];
    return pid_ > 0;
  }
  ~FarEnd() {
    if (fd_ >= 0) close(fd_);  // end of input: the tool exits
    if (replyFd_ >= 0) close(replyFd_);
    WaitProgram(pid_);
  }

  // Sends one command, prints it with its reply, and tells whether the reply is OK.
  bool Command(const std::string& command) {
    const std::string line = command + "\n";
    std::string reply;
    if (write(fd_, line.data(), line.size()) == static_cast<ssize_t>(line.size())) {
      char c;
      while (read(replyFd_, &c, 1) == 1 && c != '\n') reply += c;
    }
    Say("caller", command + "  -> " + (reply.empty() ? "no answer" : reply));
    return reply.starts_with("OK");
  }

 private:
  std::filesystem::path tool_;
  pid_t pid_ = -1;
  int fd_ = -1;       // the tool's standard input
  int replyFd_ = -1;  // its standard output
};

// What the caller does on each cue. Delays are simulated milliseconds: the caller
// takes a moment before pressing keys or speaking, as a person would.
int RunCaller(int cueFd, const Paths& paths) {
  std::signal(SIGPIPE, SIG_IGN);  // a tool that is gone fails the command, not the caller
  FarEnd farEnd(paths.farendTool);
  FILE* cues = fdopen(cueFd, "r");
  if (cues == nullptr) return 2;
  bool ok = true;
  char buffer[64];
  while (std::fgets(buffer, sizeof buffer, cues) != nullptr) {
    std::string cue(buffer);
    if (!cue.empty() && cue.back() == '\n') cue.pop_back();
    if (cue == "ready") {
      if (!farEnd.Connect()) {
        Say("caller", "cannot start " + paths.farendTool.string());
        return 2;
      }
      ok &= farEnd.Command("RING 1 rings=2 ani=5551234 dnis=8005550100 name=\"Pat Caller\"");
    } else if (cue == "pin") {
      ok &= farEnd.Command("DIGITS 1 4321# after=1500");
    } else if (cue == "message") {
      ok &= farEnd.Command("SPEAK 1 " + (paths.prompts / "callermsg.wav").string() + " after=700");
    } else if (cue == "done") {
      break;
    }
  }
  std::fclose(cues);
  return ok ? 0 : 1;
}

}  // namespace

ScriptedCaller::ScriptedCaller(const Paths& paths) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  std::fflush(stdout);
  pid_ = fork();
  if (pid_ == 0) {
    close(fds[1]);
    _exit(RunCaller(fds[0], paths));
  }
  close(fds[0]);
  cueFd_ = fds[1];
}

ScriptedCaller::~ScriptedCaller() {
  if (pid_ > 0) Finish();
}

void ScriptedCaller::Cue(const std::string& cue) {
  if (cueFd_ < 0) return;
  const std::string line = cue + "\n";
  if (write(cueFd_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    Say("app", "the scripted caller is gone");
  }
}

bool ScriptedCaller::Finish() {
  if (cueFd_ >= 0) {
    Cue("done");
    close(cueFd_);
    cueFd_ = -1;
  }
  if (pid_ <= 0) return false;
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace demo

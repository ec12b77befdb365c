// The scripted caller of the demo: a separate process that plays the person on the
// far end of line 1. It waits for the application's cues on a pipe and drives the
// simulated line through the board's control socket, the same way the farend tool
// does for a person at a terminal.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "examples/ivr-demo/demo.h"
#include "platform/kernel/local_socket.h"

namespace demo {
namespace {

// One connection to the far end's control socket: a command a line, a reply a line.
class FarEnd {
 public:
  bool Connect() {
    fd_ = platform::ConnectLocalService("dialogic.farend");
    return fd_ >= 0;
  }
  ~FarEnd() {
    if (fd_ >= 0) close(fd_);
  }

  // Sends one command, prints it with its reply, and tells whether the reply is OK.
  bool Command(const std::string& command) {
    const std::string line = command + "\n";
    std::string reply;
    if (write(fd_, line.data(), line.size()) == static_cast<ssize_t>(line.size())) {
      char c;
      while (read(fd_, &c, 1) == 1 && c != '\n') reply += c;
    }
    Say("caller", command + "  -> " + (reply.empty() ? "no answer" : reply));
    return reply.starts_with("OK");
  }

 private:
  int fd_ = -1;
};

// What the caller does on each cue. Delays are simulated milliseconds: the caller
// takes a moment before pressing keys or speaking, as a person would.
int RunCaller(int cueFd, const Paths& paths) {
  FarEnd farEnd;
  FILE* cues = fdopen(cueFd, "r");
  if (cues == nullptr) return 2;
  bool ok = true;
  char buffer[64];
  while (std::fgets(buffer, sizeof buffer, cues) != nullptr) {
    std::string cue(buffer);
    if (!cue.empty() && cue.back() == '\n') cue.pop_back();
    if (cue == "ready") {
      if (!farEnd.Connect()) {
        Say("caller", "cannot reach the simulated board's far end");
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

// Running the installed tools the demo relies on (farend, voxconv) as child processes.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "demo.h"

// Passed to posix_spawn as the child's environment, so the tools see the variables this process
// has set, such as QRVLX_ROOT and QRVLX_TIME_SCALE from PrepareRun.
extern char** environ;

namespace demo {

// A negative `in` or `out` leaves that stream as the parent's; returns the child's pid, or -1 when
// it could not be started.
pid_t StartProgram(const std::vector<std::string>& argv, int in, int out) {
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (in >= 0) posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
  if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  pid_t pid = -1;
  // Without PATH search, argv[0] must be the tool's path.
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

bool WaitProgram(pid_t pid) {
  if (pid <= 0) return false;
  int status = 0;
  // Waits again when a signal interrupts waitpid.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  // Only a normal exit with status 0 counts; a child ended by a signal gives false.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace demo

// The state and start time of a process, from /proc/<pid>/stat.
#include "platform/window/process_status.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/window/queue.h"

namespace platform::window_internal {

std::optional<ProcessStatus> ReadProcessStatus(std::uint32_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char buffer[1024];
  ssize_t n;
  do {
    n = ::read(fd, buffer, sizeof buffer - 1);
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n <= 0) return std::nullopt;
  const std::string_view stat(buffer, static_cast<std::size_t>(n));
  // The command name may hold spaces and parentheses: the fields that follow are
  // found after the last ')'. The state is the first of them (field 3), the start
  // time the twentieth (field 22).
  const auto close = stat.rfind(')');
  if (close == std::string_view::npos || close + 2 >= stat.size()) return std::nullopt;
  ProcessStatus status;
  status.state = stat[close + 2];
  std::size_t at = close + 2;
  for (int field = 3; field < 22; ++field) {
    at = stat.find(' ', at);
    if (at == std::string_view::npos) return std::nullopt;
    ++at;
  }
  buffer[n] = '\0';
  status.start_time = std::strtoull(buffer + at, nullptr, 10);
  return status;
}

bool IsRunningOrStopped(const ProcessStatus& status) { return status.state != 'Z' && status.state != 'X'; }

bool ProcessStopped(std::uint32_t pid) {
  const auto status = ReadProcessStatus(pid);
  return status && (status->state == 'T' || status->state == 't');
}

std::uint64_t OwnStartTime() {
  // Kept with the process id it belongs to, so a forked child reads its own.
  static std::atomic<std::uint32_t> read_for{0};
  static std::atomic<std::uint64_t> start{0};
  const std::uint32_t pid = ThisProcessId();
  if (read_for.load(std::memory_order_acquire) != pid) {
    const auto status = ReadProcessStatus(pid);
    start.store(status ? status->start_time : 0, std::memory_order_relaxed);
    read_for.store(pid, std::memory_order_release);
  }
  return start.load(std::memory_order_relaxed);
}

}  // namespace platform::window_internal

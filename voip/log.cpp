// The IPLink layer's log writer and default level.
#include "voip/log.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/kernel/last_error.h"

namespace voip {

namespace {
// Atomics let the writer and the level change from any thread without a lock.
std::atomic<LogWriter> g_writer{nullptr};
std::atomic<int> g_level{0};
}  // namespace

void SetLogWriter(LogWriter writer) { g_writer.store(writer); }
void SetDefaultLogLevel(int level) { g_level.store(level); }
int DefaultLogLevel() { return g_level.load(); }

// With no writer, nothing is formatted. A line is cut to 1022 characters and always ends with a
// newline; a formatting error gives just "\n".
void Log(const char* format, ...) {
  const LogWriter writer = g_writer.load();
  if (writer == nullptr) return;
  char line[1024];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(line, sizeof line - 1, format, args);
  va_end(args);
  std::size_t end = n < 0 ? 0 : static_cast<std::size_t>(n);
  if (end > sizeof line - 2) end = sizeof line - 2;
  line[end] = '\n';
  line[end + 1] = '\0';
  writer(line);
}

// Uses the platform's message text, or "Error <code>" when none is found, strips trailing CR and
// LF, and cuts the result to size.
const char* ErrorText(unsigned long code, char* buffer, unsigned long size) {
  std::string text;
  if (platform::FormatMessage(static_cast<platform::DWORD>(code), text) != platform::ERROR_SUCCESS)
    text = "Error " + std::to_string(code);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  std::snprintf(buffer, size, "%s", text.c_str());
  return buffer;
}

}  // namespace voip

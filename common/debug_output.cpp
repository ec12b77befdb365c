// The debug-output channel: short texts passed to an external viewer window.
//
// The viewer is found by its window class "KDWINCLASS" and receives each text as
// a global atom posted with the registered message "KDWIN". When no viewer can be
// found, debug output is switched off for the rest of the process after the first
// look-up. A process-local sink may observe every text as well (tests, tools).
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/log.h"
#include "common/debug_viewer.h"

namespace {

constexpr std::size_t kFormatSize = 1024;
constexpr std::size_t kMaxSent = 255;

std::atomic<bool> debug_off{false};
std::atomic<DebugOutputSink> debug_sink{nullptr};

}  // namespace

DebugOutputSink SetDebugOutputSink(DebugOutputSink sink) { return debug_sink.exchange(sink); }

void DebugOutputf(const char* format, ...) {
  DebugOutputSink sink = debug_sink.load();
  if (sink == nullptr && debug_off.load(std::memory_order_relaxed)) return;

  // One buffer per call: callers on several threads format at once.
  char text[kFormatSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (text[0] == '\0') return;  // an empty text is not sent
  if (std::strlen(text) > kMaxSent) text[kMaxSent] = '\0';

  if (sink != nullptr) sink(text);
  if (debug_off.load(std::memory_order_relaxed)) return;
  if (!debug_viewer::Send(text)) debug_off = true;
}

// The layer's process-wide state and its tracing: the verbose switch, where trace
// lines go, and the results every function leaves in the last-error value.
#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "common/log.h"
#include "platform/kernel/last_error.h"
#include "tts/layer_internal.h"

namespace tts {

namespace {

// Tracing starts on, so the start-up lines of TTSInit are written before any SetLog call.
std::atomic<bool> g_verbose{true};
std::atomic<TTSTraceOutput> g_output{nullptr};
std::atomic<bool> g_line_feed{false};

}  // namespace

LayerState& Layer() {
  static LayerState state;
  return state;
}

HandleRecord* FindRecord(int handle) {
  // Handles 1 to kTTSMaxHandles map to entries 0 upward; the handle stored in the record must
  // match too, so a record still opening or already closing, with handle 0, is not found.
  if (handle < 1 || handle > kTTSMaxHandles) return nullptr;
  HandleRecord* record = Layer().handles[static_cast<std::size_t>(handle - 1)].get();
  return record != nullptr && record->handle == handle ? record : nullptr;
}

bool Verbose() { return g_verbose.load(); }

void Trace(const char* format, ...) {
  if (!Verbose()) return;
  char line[1024];
  va_list args;
  va_start(args, format);
  // Lines longer than 1023 characters are cut by vsnprintf.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (TTSTraceOutput output = g_output.load()) {
    output(line);
    if (g_line_feed.load()) output("\n");
  } else {
    DebugOutputf("%s\n", line);
  }
}

int Fail(long code) {
  platform::SetLastError(static_cast<platform::DWORD>(code));
  return 1;
}

int Succeed() {
  platform::SetLastError(0);
  return 0;
}

}  // namespace tts

void SetLog(int verbose) {
  // The flag is set before the trace, so SetLog(0) writes no line and SetLog(1) reports itself.
  tts::g_verbose = verbose != 0;
  tts::Trace("SetLog(%d)", verbose);
}

void TTSSetTraceOutput(TTSTraceOutput output, bool line_feed) {
  tts::g_output = output;
  tts::g_line_feed = line_feed;
  tts::Trace(output != nullptr ? "Logging Established." : "Logging removed.");
}

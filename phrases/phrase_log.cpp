// Forwarding of the phrase code's log lines.
#include "phrases/phrase_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "common/log.h"

namespace qrvlx {
namespace {

// LogPuts rather than LogPrintf: a dump of a long phrase passes LogPrintf's 511.
void SharedLog(const std::string& text) { LogPuts(text.c_str()); }

std::atomic<PhraseLogSink> g_sink{nullptr};

}  // namespace

PhraseLogSink SetPhraseLogSink(PhraseLogSink sink) { return g_sink.exchange(sink); }

void PhraseLogPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  if (size > 0) {
    std::vector<char> buffer(std::size_t(size) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    text.assign(buffer.data(), std::size_t(size));
  }
  va_end(args);
  if (PhraseLogSink sink = g_sink.load()) sink(text);
  else SharedLog(text);
}

}  // namespace qrvlx

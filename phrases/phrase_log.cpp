// Forwarding of the phrase code's log lines.
#include "phrases/phrase_log.h"

#include <atomic>
#include <cstdarg>

#include "common/log.h"
#include "phrases/sprintf.h"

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
  const std::string text = VSprintf(format, args);
  va_end(args);
  if (PhraseLogSink sink = g_sink.load()) sink(text);
  else SharedLog(text);
}

}  // namespace qrvlx

// Where the phrase code writes its log lines: the shared log, or a sink a test or a
// tool installs in its place.
#pragma once

#include <string>

namespace qrvlx {

using PhraseLogSink = void (*)(const std::string& text);

// Installs a sink (nullptr: back to the shared log); returns the previous one.
PhraseLogSink SetPhraseLogSink(PhraseLogSink sink);

// printf-style line to the current sink.
void PhraseLogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace qrvlx

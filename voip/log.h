// The IPLink layer's logging: one writer (the product's log, installed at start-up)
// and the process-wide default log level that new device objects take.
#pragma once

#include <cstdarg>

namespace voip {

using LogWriter = void (*)(const char* text);

void SetLogWriter(LogWriter writer);
// 0 quiet, 1 normal, 2 detailed.
void SetDefaultLogLevel(int level);
int DefaultLogLevel();

// Writes one line (the line end is added) when a writer is installed.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The text of a system error number, without its line end.
const char* ErrorText(unsigned long code, char* buffer, unsigned long size);

}  // namespace voip

// The shared log file and the debug-output channel.
//
// Every component instance of every process writes into one text log, qrvlx.log in
// LogDir (the machine root when LogDir is not set). Each line carries a prefix with
// the time, the machine-wide thread and process numbers, the letter of the control
// kind and the phone line; lines end in CR LF. Completed lines reach the file at once
// under the machine-wide mutex "Quorvel Log Mutex": open, seek to the end, write,
// close. Past MaxLogFileSize the file is moved to qrvlx1.log and a fresh one begun.
//
// The settings of [Control] (LogDir, MaxLogFileSize, LogBuffer, LogFileAppend) are
// taken from the settings reader (common/readprof.h) when LogInit runs.
//
// Every text given to the log also goes to DebugOutputf, which passes it to an
// external viewer window when one runs.
#pragma once

#include <cstddef>

// Opens or creates the log for this process; leaves writing off.
void LogInit();
// Flushes, switches writing off, releases the mutex handle and this thread's and
// this process's numbers.
void LogExit();
void LogEnable();
void LogDisable();
bool LogIsActive();
// Switches line prefixes on or off; returns the previous setting.
bool LogTimeStamps(bool on);

// Formats (printf conventions, at most 511 characters) and writes.
void LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogPuts(const char* text);
// Appends one character; the caller of LogPuts holds the process lock.
void LogPutChar(char c);
// Writes the buffered bytes to the end of the file under the log mutex.
void LogFlush(bool force);
// Ends the current file with the first buffered line, moves it to `target`
// (replacing an existing file only when `overwrite`), begins a new empty log and
// writes the rest of the buffer there. Returns false when it failed (writing is
// then off in this process).
bool LogSaveAs(const char* target, bool overwrite);

// The control-kind letter and the phone line (above 99 shown as 99) shown in the
// lines of the calling thread.
void LogSetID(unsigned char letter);
void LogSetLine(unsigned line);

// Machine-wide numbers 0..1023 of the calling thread and process, or -1.
int GetThreadID();
int GetProcessID();

// Writes the thread part of a line prefix ("03/01 V02", "03/01      " or
// "xx/xx ...") into `out` (at least 32 bytes); returns its length.
std::size_t LogLinePrefix(char* out);

// Sends a formatted text (under 256 characters) to the debug viewer when one runs.
void DebugOutputf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A process-local observer of everything sent to the debug output (for tests and
// tools); returns the previous one. nullptr removes it.
using DebugOutputSink = void (*)(const char* text);
DebugOutputSink SetDebugOutputSink(DebugOutputSink sink);

// Shows a task-modal error box with caption "<module>: Error <number>".
void ErrorBox(int number, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The module name in error box captions: "QRVLX.OCX" unless set otherwise
// (the text-to-speech module uses "Verbisk/SAPI").
void ErrorBoxSetModule(const char* module);

// "%d (0x%x) '%s'" with the system message of a Windows error code (-1: the calling
// thread's last error), "Success" for 0. The calling thread's last error is kept.
// The text lives in a buffer of the calling thread until its next call.
const char* SystemErrorText(long code);

// Writes the system information dump into the log.
void LogSysInfo();
// Whether the system counts as the Windows NT family (the Linux kernel does).
bool IsWindowsNT();

// The log writer: line buffer, prefixes, flushing under the machine-wide log
// mutex, roll-over and saving the file under another name.
//
// Lock order: the process lock (a recursive mutex, held for one whole text) is
// always taken before the machine-wide "Quorvel Log Mutex". The file is opened,
// written and closed inside each hold of the mutex, so several processes append
// to the same file and others may read or move it between lines.
#include "common/log.h"

#include <time.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/log_internal.h"
#include "common/readprof.h"
#include "platform/kernel/file.h"
#include "platform/kernel/mutex.h"
#include "platform/kernel/root.h"

namespace {

using platform::File;

constexpr const char* kLogMutexName = "Quorvel Log Mutex";
constexpr std::size_t kCapacity = 4096;
constexpr std::size_t kPrefixRoom = 42;
constexpr long kMinimumLimit = 4096;
constexpr std::size_t kPrintfSize = 512;

struct LogState {
  std::recursive_mutex lock;  // the process lock
  int state = -1;             // -1 off, 0 on, >0 the file being written
  std::string path;
  std::string second_path;
  std::unique_ptr<char[]> buffer;
  std::size_t length = 0;
  std::size_t capacity = kCapacity;
  bool at_line_start = true;
  bool timestamps = true;
  long limit = 100000;
  bool force_to_disk = false;
  std::optional<platform::Mutex> mutex;
  int holds = 0;  // levels of the log mutex this process holds
  // Error boxes wait for a person; they are shown once the log mutex is given
  // back, so that a box never keeps every other process from logging.
  std::vector<std::pair<int, std::string>> pending_boxes;
};

LogState& Log() {
  static LogState* state = new LogState;  // used until the process ends
  return *state;
}

std::string LogDirectory() {
  const char* dir = g_Control.LogDir;
  // Without LogDir the files go to the machine root.
  return dir != nullptr && dir[0] != '\0' ? std::string(dir) : platform::MachineRoot().string();
}

std::string AscTime() {
  time_t now = time(nullptr);
  struct tm local{};
  localtime_r(&now, &local);
  char text[64];
  asctime_r(&local, text);
  return text;
}

void AppendPrefix(LogState& log) {
  struct timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm local{};
  localtime_r(&now.tv_sec, &local);
  char thread_part[kLinePrefixSize];
  LogLinePrefix(thread_part);
  int n = std::snprintf(log.buffer.get() + log.length, log.capacity - log.length,
                        "%02d%02d%02d.%d %s ", local.tm_hour, local.tm_min, local.tm_sec,
                        static_cast<int>(now.tv_nsec / 100000000L), thread_part);
  if (n > 0) log.length += std::min(static_cast<std::size_t>(n), log.capacity - log.length - 1);
}

bool TakeMutex(LogState& log) {
  if (log.mutex->Wait(platform::INFINITE) == platform::WAIT_FAILED) return false;
  ++log.holds;
  return true;
}

bool GiveMutex(LogState& log) {
  if (log.holds > 0) --log.holds;
  return log.mutex->Release();
}

// An error box now, or once the log mutex is given back.
void Report(LogState& log, int number, const char* format, ...) __attribute__((format(printf, 3, 4)));
void Report(LogState& log, int number, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (log.holds > 0) {
    log.pending_boxes.emplace_back(number, text);
  } else {
    ErrorBox(number, "%s", text);
  }
}

// Gives the log mutex back; a failure is shown as error box 30077, since another
// process waiting for the log would otherwise hang without a word.
void GiveMutexOrReport(LogState& log) {
  if (!GiveMutex(log)) Report(log, 30077, "Error '%s' in releasing the Mutex for log functions.", SystemErrorText(-1));
}

void ShowPendingBoxes(LogState& log) {
  if (log.holds > 0 || log.pending_boxes.empty()) return;
  auto boxes = std::move(log.pending_boxes);
  log.pending_boxes.clear();
  for (const auto& [number, text] : boxes) ErrorBox(number, "%s", text.c_str());
}

// Shows the boxes held back when the public operation ends.
struct BoxesAtEnd {
  LogState& log;
  ~BoxesAtEnd() { ShowPendingBoxes(log); }
};

// The failure exit of a flush or roll-over: writing stays off in this process.
// The error that led here is reported already and writing goes off: a failing
// flush or close of the file on the way out adds nothing the caller could act on.
void FailureExit(LogState& log, std::optional<File>& file, bool holding) {
  if (file && file->valid()) {
    (void)file->Flush();
    (void)file->close();
  }
  log.length = 0;
  log.state = -1;
  if (holding) GiveMutexOrReport(log);
}

// A write that failed after part of the buffer went out would leave a torn line at
// the end of the file, and the next writer's first line glued to it: the file is
// cut back to where this write began. If the cut fails too, the torn line stays;
// the write error is reported either way.
void CutBackTo(File& file, std::int64_t size) {
  if (file.Seek(size, platform::FILE_BEGIN) == size) (void)file.Truncate();
}

}  // namespace

namespace {
void PutChar(LogState& log, char c);
}  // namespace

void LogInit() {
  LogState& log = Log();
  std::lock_guard guard(log.lock);
  log.at_line_start = true;
  log.capacity = kCapacity;
  log.limit = std::max<long>(g_Control.MaxLogFileSize, kMinimumLimit);
  log.force_to_disk = g_Control.LogBuffer == 0;

  std::string dir = LogDirectory();
  log.path = dir + "/qrvlx.log";
  log.second_path = dir + "/qrvlx1.log";
  if (!log.buffer) log.buffer.reset(new (std::nothrow) char[kCapacity]);
  if (!log.buffer) {
    ErrorBox(30002, "Not enough memory for Log buffer.");
    return;
  }
  log.length = 0;

  auto existing = platform::OpenMutex(kLogMutexName);
  DebugOutputf("Quorvl:Log OpenMutex(%s)=%ld  '%s'\n", kLogMutexName,
               existing ? existing->handle() : 0L, SystemErrorText(-1));
  if (existing) {
    // Another process keeps the log: the file is neither touched nor given headers.
    log.mutex = std::move(*existing);
    return;
  }
  auto created = platform::CreateMutex(kLogMutexName, true);
  DebugOutputf("Quorvl:Log CreateMutex(%s)=%ld  '%s'\n", kLogMutexName,
               created ? created->handle() : 0L, SystemErrorText(-1));
  if (!created) {
    ErrorBox(30076, "Error '%s' in creating Mutex for log functions.", SystemErrorText(-1));
    return;
  }
  if (!created->created()) {
    // Another process created it between our look-up and our creation: it is the
    // first one and prepares the file.
    log.mutex = std::move(*created);
    return;
  }
  log.mutex = std::move(*created);
  log.holds = 1;  // created owned
  BoxesAtEnd boxes{log};

  auto file = File::Open(log.path, platform::GENERIC_WRITE, platform::FILE_SHARE_READ,
                         platform::OPEN_EXISTING);
  if (!file) file = File::Open(log.path, platform::GENERIC_WRITE, 0, platform::CREATE_ALWAYS);
  if (!file) {
    Report(log, 30027,
           "Creating the log file'%s' failed with error %d. Check the LogDir parameter in the "
           "[Control] Section of the QRVLX.INI and ensure that the path exists.",
           log.path.c_str(), static_cast<int>(platform::GetLastError()));
    GiveMutexOrReport(log);
    log.mutex.reset();
    return;
  }
  if (g_Control.LogFileAppend == 0) {
    // Emptying that fails keeps the old lines; the header written next marks where
    // this run begins, so the log stays readable.
    if (file->Seek(0, platform::FILE_BEGIN) == 0) (void)file->Truncate();
  }
  // Nothing was written through this handle: closing it cannot lose a byte.
  (void)file->close();

  log.state = 0;
  LogTimeStamps(false);
  LogPrintf("LogVersion: %s\n", "QR 01");
  LogPrintf("HHMMSS.t Th/Ps Xnn Text (Th=Thread, Ps=Process, X=ControlType, nn=PhoneLine)\n");
  LogTimeStamps(true);
  LogPrintf("Log file created at %s", AscTime().c_str());
  log.state = -1;
  if (log.mutex && !GiveMutex(log)) {
    Report(log, 30077, "Error '%s' in releasing the Mutex for log functions.", SystemErrorText(-1));
  }
}

void LogExit() {
  LogState& log = Log();
  std::lock_guard guard(log.lock);
  LogFlush(log.force_to_disk);
  log.state = -1;
  log.buffer.reset();
  log.length = 0;
  // The process is leaving the log; a failing close of its mutex handle has no one
  // to be reported to and the handle is gone either way.
  if (log.mutex) (void)log.mutex->close();
  log.mutex.reset();
  ReleaseLogNumbers();
}

void LogEnable() {
  LogState& log = Log();
  std::lock_guard guard(log.lock);
  log.state = 0;
}

void LogDisable() {
  LogState& log = Log();
  std::lock_guard guard(log.lock);
  log.state = -1;
}

bool LogIsActive() {
  LogState& log = Log();
  std::lock_guard guard(log.lock);
  return log.state >= 0;
}

bool LogTimeStamps(bool on) {
  LogState& log = Log();
  std::lock_guard guard(log.lock);
  bool previous = log.timestamps;
  log.timestamps = on;
  return previous;
}

void LogPrintf(const char* format, ...) {
  char text[kPrintfSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);  // longer output is cut to 511
  va_end(args);
  LogPuts(text);
}

void LogPuts(const char* text) {
  DebugOutputf("%s", text);
  LogState& log = Log();
  std::lock_guard guard(log.lock);
  if (log.state < 0 || !log.mutex || !log.buffer) return;
  for (const char* p = text; *p != '\0'; ++p) PutChar(log, *p);
}

namespace {

// LogPutChar without taking the process lock: the caller holds it.
void PutChar(LogState& log, char c) {
  if (log.state < 0 || !log.buffer) return;
  if (log.at_line_start && log.timestamps) {
    if (log.length + kPrefixRoom > log.capacity) LogFlush(log.force_to_disk);
    AppendPrefix(log);
    log.at_line_start = false;
  }
  if (log.length + 1 >= log.capacity) LogFlush(log.force_to_disk);
  if (c == '\n') {
    // Room for the two bytes: the check above leaves at least one; a full buffer
    // was flushed.
    if (log.length + 2 > log.capacity) LogFlush(log.force_to_disk);
    log.buffer[log.length++] = '\r';
    log.buffer[log.length++] = '\n';
    log.at_line_start = true;
    LogFlush(log.force_to_disk);
  } else if (c == 26) {
    if (log.length + 2 > log.capacity) LogFlush(log.force_to_disk);
    log.buffer[log.length++] = '^';
    log.buffer[log.length++] = 'Z';
    LogFlush(log.force_to_disk);
  } else {
    log.buffer[log.length++] = c;
  }
}

}  // namespace

void LogPutChar(char c) {
  LogState& log = Log();
  std::lock_guard guard(log.lock);
  PutChar(log, c);
}

void LogFlush(bool force) {
  LogState& log = Log();
  std::lock_guard guard(log.lock);
  if (log.state < 0 || !log.mutex || !log.buffer || log.length == 0) return;
  BoxesAtEnd boxes{log};
  std::optional<File> file;
  if (!TakeMutex(log)) {
    Report(log, 30078, "Error '%s' in waiting for Mutex for log functions.", SystemErrorText(-1));
    FailureExit(log, file, false);
    return;
  }
  auto opened = File::Open(log.path, platform::GENERIC_WRITE,
                           platform::FILE_SHARE_READ | platform::FILE_SHARE_WRITE,
                           platform::OPEN_EXISTING);
  if (!opened) {
    Report(log, 30029, "Cannot re-open log file %s. Error = '%s'", log.path.c_str(), SystemErrorText(-1));
    FailureExit(log, file, true);
    return;
  }
  file = std::move(*opened);
  log.state = file->fd();
  std::int64_t size = file->Seek(0, platform::FILE_END);
  if (size > log.limit) {
    // Only positioned, never written: closing it cannot lose a byte.
    (void)file->close();
    log.state = 0;
    // The roll-over writes the buffer itself and reports its own failures.
    (void)LogSaveAs(log.second_path.c_str(), true);
    if (log.mutex) GiveMutexOrReport(log);
    return;
  }
  std::size_t done = 0;
  while (done < log.length) {
    long n = file->Write(log.buffer.get() + done, log.length - done);
    if (n < 0) {
      Report(log, 30028, "Error '%s' in Write(%ld, ..., %ld)=%ld in log file [flush]",
               SystemErrorText(-1), static_cast<long>(file->fd()),
               static_cast<long>(log.length - done), static_cast<long>(platform::GetLastError()));
      if (done > 0) CutBackTo(*file, size);
      FailureExit(log, file, true);
      return;
    }
    done += static_cast<std::size_t>(n);
    if (done < log.length) DebugOutputf("Log:Write error, retrying.\n");
  }
  // The bytes are in the file: a failing sync to the disk (force-to-disk) or close
  // of a local file loses nothing another reader of the log would see.
  if (force) (void)file->Flush();
  (void)file->close();
  log.state = 0;
  log.length = 0;
  GiveMutexOrReport(log);
}

bool LogSaveAs(const char* target, bool overwrite) {
  LogState& log = Log();
  std::lock_guard guard(log.lock);
  if (log.state < 0 || !log.mutex || !log.buffer) return false;
  BoxesAtEnd boxes{log};
  std::optional<File> file;
  if (!TakeMutex(log)) {
    Report(log, 30078, "Error '%s' in waiting for Mutex for log functions.", SystemErrorText(-1));
    FailureExit(log, file, false);
    return false;
  }
  auto opened = File::Open(log.path, platform::GENERIC_WRITE,
                           platform::FILE_SHARE_READ | platform::FILE_SHARE_WRITE,
                           platform::OPEN_EXISTING);
  if (!opened || opened->Seek(0, platform::FILE_END) < 0) {
    Report(log, 30029, "Cannot re-open log file %s. Error '%s'", log.path.c_str(), SystemErrorText(-1));
    FailureExit(log, file, true);
    return false;
  }
  file = std::move(*opened);
  log.state = file->fd();

  // The first buffered line ends the old file.
  const char* newline = static_cast<const char*>(std::memchr(log.buffer.get(), '\n', log.length));
  std::size_t first = newline != nullptr ? static_cast<std::size_t>(newline - log.buffer.get()) + 1
                                         : log.length;
  const std::int64_t end = file->Seek(0, platform::FILE_CURRENT);
  if (first > 0 && file->Write(log.buffer.get(), first) != static_cast<long>(first)) {
    Report(log, 30028, "Error '%s' while writing %d bytes to the log file [EndLine]",
             SystemErrorText(-1), static_cast<int>(first));
    CutBackTo(*file, end);
    FailureExit(log, file, true);
    return false;
  }
  std::memmove(log.buffer.get(), log.buffer.get() + first, log.length - first);
  log.length -= first;
  // The line end is in the file: closing a local file after it loses nothing.
  (void)file->close();
  log.state = -1;

  if (platform::MoveFile(log.path, target, overwrite) != platform::ERROR_SUCCESS) {
    Report(log, 30029, "Error '%s' attempting to create '%s'", SystemErrorText(-1), target);
    FailureExit(log, file, true);
    return false;
  }
  auto fresh = File::Open(log.path, platform::GENERIC_WRITE, 0, platform::CREATE_ALWAYS);
  // An empty file: closing it cannot lose a byte; opening it again below checks it.
  if (fresh) (void)fresh->close();
  auto reopened = File::Open(log.path, platform::GENERIC_WRITE,
                             platform::FILE_SHARE_READ | platform::FILE_SHARE_WRITE,
                             platform::OPEN_EXISTING);
  if (!reopened) {
    log.length = 0;
    Report(log, 30029, "Cannot re-open log file %s. Error '%s'", log.path.c_str(), SystemErrorText(-1));
    FailureExit(log, file, true);
    return false;
  }
  file = std::move(*reopened);
  if (log.length > 0 && file->Write(log.buffer.get(), log.length) != static_cast<long>(log.length)) {
    Report(log, 30028, "Error '%s' while writing %d bytes to the log file [EndLine]",
             SystemErrorText(-1), static_cast<int>(log.length));
    CutBackTo(*file, 0);  // the file was begun empty just above
  }
  // As at the end of a flush: the bytes are in the file already.
  (void)file->Flush();
  log.length = 0;
  (void)file->close();
  log.state = 0;
  GiveMutexOrReport(log);
  return true;
}

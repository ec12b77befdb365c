// The audio destination's log writer: opening, line assembly, flushing through the
// shared buffer or straight to the file, roll-over, and the registry of open objects
// that finds the log object of the calling thread.
#include "ttsdest/log/log_file.h"

#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <list>
#include <mutex>
#include <new>
#include <system_error>
#include <utility>

#include "common/log.h"
#include "platform/kernel/debug_output.h"
#include "platform/kernel/last_error.h"
#include "platform/ui/prompter.h"

namespace ttsdest {
namespace {

// This guard text sits just past the line buffer's text area. CheckGuard compares it after every
// chunk, so a write that runs past the buffer is reported.
constexpr const char c_szOverflowMsg[] = "[OVERFLOW]\n";
// Room for "HH:MM:SS.cc " (12 characters), a tag cut to 31 by SetTag, and a space: 44 characters
// in all.
constexpr std::size_t kMaxPrefix = 51;
// Error messages are cut to this length before they are shown.
constexpr std::size_t kMaxError = 2047;

// The open log objects of the process, newest first.
std::mutex& RegistryLock() {
  // This is never deleted, so log objects closed late in process exit still find the lock and the
  // list.
  static auto* lock = new std::mutex;  // used until the process ends
  return *lock;
}
std::list<CLogFile*>& Registry() {
  static auto* list = new std::list<CLogFile*>;
  return *list;
}

// The registry is keyed on the kernel thread id, so OfCallingThread finds an object only from the
// thread that opened it.
std::uint32_t ThisThread() { return static_cast<std::uint32_t>(gettid()); }

// Each debug line is cut to 250 characters.
void ToDebugOutput(const char* text) { DebugOutputf("%.250s", text); }

}  // namespace

// The object opens at once from the stored settings. If Open fails, open_ stays false and every
// write is refused. The forced trace level is applied even then.
CLogFile::CLogFile() {
  const LogSettings s = ReadLogSettings();
  Open(s.file.c_str(), s.second_file.c_str(), s.append, s.maximum_size, s.buffered, kSharedBufferSize,
       kLineBufferSize, kMainMutexName, kFileMutexName);
  if (s.force) level_ = 2;
}

CLogFile::~CLogFile() {
  // Only an opened object needs closing; a failed Open has already released everything through
  // FreeAll.
  if (open_) Close();
}

bool CLogFile::Open(const char* file, const char* second_file, bool append, std::uint32_t maximum_size,
                    bool buffered, std::uint32_t shared_buffer_size, std::uint32_t line_buffer_size,
                    const char* main_mutex_name, const char* file_mutex_name) {
  if (open_) {
    Error("CLogFile::Open() already called once.");
    return false;
  }
  // In buffered mode the file limit must hold at least one whole shared buffer, since the buffer
  // is flushed in a single write.
  if (buffered && maximum_size < shared_buffer_size) {
    Error("CLogFile::Buffer size is larger than the log file size.");
    return false;
  }
  if (std::strlen(file) >= 260) {
    Error("CLogFile::szFileName exceeds available storage space.");
    return false;
  }
  if (std::strlen(second_file) >= 260) {
    Error("CLogFile::Second szFileName exceeds available storage space.");
    return false;
  }
  file_name_ = file;
  second_file_name_ = second_file;
  append_ = append;
  maximum_size_ = maximum_size;
  buffered_ = buffered;
  shared_buffer_size_ = shared_buffer_size;
  if (main_mutex_name == nullptr || file_mutex_name == nullptr) {
    Error("CLogFile::Unable to allocate memory for mutex name(s).");
    FreeAll();
    return false;
  }
  main_mutex_name_ = main_mutex_name;
  file_mutex_name_ = file_mutex_name;
  if (line_buffer_size == 0) {
    Error("CLogFile::Open() - input parameter dwLineBufferSize <= 0");
    FreeAll();
    return false;
  }
  m_dwLineBufferSize = line_buffer_size;
  // Layout: line_buffer_size bytes of text, two spare bytes, then the 12-byte "[OVERFLOW]\n" with
  // its terminator. For a size of 256 this gives 270 bytes, with the guard at 258..269.
  m_szLineBuffer.reset(new (std::nothrow) char[line_buffer_size + 14]());
  if (!m_szLineBuffer) {
    Error("CLogFile::Open() - new failed on line buffer.");
    FreeAll();
    return false;
  }
  std::memcpy(m_szLineBuffer.get() + line_buffer_size + 2, c_szOverflowMsg, sizeof c_szOverflowMsg);
  // One byte is added for the terminator; vsnprintf cuts any formatted message longer than
  // m_dwLineBufferSize.
  format_buffer_.reset(new (std::nothrow) char[line_buffer_size + 1]());
  if (!format_buffer_) {
    Error("CLogFile::Open() - new failed on VArg buffer");
    FreeAll();
    return false;
  }
  line_length_ = 0;

  // The main mutex is held through the shared buffer open and registration. Every failure path
  // after this gives it back before FreeAll.
  if (!TakeMain()) {
    FreeAll();
    return false;
  }
  if (buffered_) {
    std::uint32_t actual = shared_buffer_size_;
    if (!shared_.Open(kOutputBufferName, shared_buffer_size_, &actual)) {
      SharedBufferError();
      GiveMain();
      FreeAll();
      return false;
    }
    // Another opener created the buffer first with a different length; that length is adopted.
    if (actual != shared_buffer_size_) {
      Error("CLogFile::When creating output buffer an existing copywas detected of different length");
      shared_buffer_size_ = actual;
    }
  }
  // If this fails, m_hFileMutex stays empty, and every later WriteToFile returns false.
  auto file_mutex = platform::CreateMutex(file_mutex_name_, false);
  if (file_mutex) {
    m_hFileMutex = std::move(*file_mutex);
    // The first log user on the machine starts a new file unless told to append.
    if (m_hFileMutex->created() && !append_) {
      std::error_code ignored;
      std::filesystem::remove(file_name_, ignored);
    }
  }
  thread_ = ThisThread();
  {
    std::lock_guard lock(RegistryLock());
    // push_front makes OfCallingThread return the newest object when one thread has opened
    // several.
    Registry().push_front(this);
    registered_ = true;
  }
  GiveMain();
  open_ = true;
  char text[160];
  std::snprintf(text, sizeof text, "%sCLogFile::Open()  successful on thread 0x%X.\n", BuildPrefix().c_str(),
                thread_);
  ToDebugOutput(text);
  return true;
}

bool CLogFile::Close() {
  // Holding write_lock_ keeps WriteV from assembling a line while the buffers are freed.
  std::lock_guard lock(write_lock_);
  // A second Close does nothing and reports success.
  if (!open_) return true;
  open_ = false;
  bool ok = true;
  // Whatever the shared buffer still holds goes to the file under the main mutex and exclusive
  // access, then the buffer is emptied.
  if (buffered_ && shared_.IsOpen()) {
    if (TakeMain()) {
      if (shared_.GetExclusiveAccess()) {
        ok = WriteToFile(shared_.GetDataPtr(), shared_.GetDataLength(), true) && ok;
        shared_.Clear();
        shared_.ReleaseExclusiveAccess();
      } else {
        SharedBufferError();
      }
      GiveMain();
    }
    if (!shared_.Close()) SharedBufferError();
  }
  // Each Take must have been matched by a Give. An imbalance is only reported as debug output; it
  // does not stop the close.
  if (m_nMainMutexCount != 0) Assertion(__LINE__, "m_nMainMutexCount == 0");
  if (m_nFileMutexCount != 0) Assertion(__LINE__, "m_nFileMutexCount == 0");
  if (m_hMainMutex && m_hMainMutex->close() != 0) {
    Error("CLogFile::CloseHandle(MainMutex) in Close() failed");
    ok = false;
  }
  if (m_hFileMutex && m_hFileMutex->close() != 0) {
    Error("CLogFile::CloseFile() - CloseHandle(FileMutex) failed");
    ok = false;
  }
  char text[160];
  std::snprintf(text, sizeof text, "%sCLogFile::Close() successful on thread 0x%X.\n", BuildPrefix().c_str(),
                thread_);
  FreeAll();
  ToDebugOutput(text);
  return ok;
}

// Unregistering first means OfCallingThread can no longer return this object while its buffers are
// released.
void CLogFile::FreeAll() {
  if (registered_) {
    std::lock_guard lock(RegistryLock());
    Registry().remove(this);
    registered_ = false;
  }
  m_hMainMutex.reset();
  m_hFileMutex.reset();
  m_szLineBuffer.reset();
  format_buffer_.reset();
  line_length_ = 0;
  m_dwLineBufferSize = 0;
}

// The tag is cut to 31 characters, which keeps BuildPrefix within kMaxPrefix.
void CLogFile::SetTag(const char* tag) { tag_ = std::string(tag).substr(0, 31); }

// This returns the previous level.
int CLogFile::SetLevel(int level) { return level_.exchange(level); }

CLogFile* CLogFile::OfCallingThread() {
  const std::uint32_t me = ThisThread();
  std::lock_guard lock(RegistryLock());
  for (CLogFile* log : Registry())
    if (log->thread_ == me) return log;
  return nullptr;
}

std::string CLogFile::BuildPrefix() {
  struct timeval now{};
  gettimeofday(&now, nullptr);
  struct tm local{};
  localtime_r(&now.tv_sec, &local);
  char prefix[kMaxPrefix + 1];
  // The last field is hundredths of a second: tv_usec 456789 prints as 45.
  std::snprintf(prefix, sizeof prefix, "%02d:%02d:%02d.%02d %s ", local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(now.tv_usec / 10000), tag_.c_str());
  return prefix;
}

void CLogFile::WriteError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteV(0, format, args);
  va_end(args);
}

void CLogFile::WriteInfo(const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteV(1, format, args);
  va_end(args);
}

void CLogFile::WriteTrace(const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteV(2, format, args);
  va_end(args);
}

void CLogFile::WriteV(int level, const char* format, va_list args) {
  // The level is tested first: traces through an object that failed to open are
  // simply not wanted, while its error lines report that it cannot write.
  if (level_.load() < level) return;
  std::lock_guard lock(write_lock_);
  if (!open_) {
    Error("CLogFile::Open() needs to be called before calling any other CLogFile::functions.");
    return;
  }
  // The whole message is formatted once, then copied into the line buffer piece by piece, up to
  // each newline. For "ab\ncd" on an empty line, "ab\n" is flushed as a line and "cd" stays to
  // begin the next one.
  char* text = format_buffer_.get();
  std::vsnprintf(text, m_dwLineBufferSize + 1, format, args);
  const char* p = text;
  while (*p != '\0') {
    const char* feed = std::strchr(p, '\n');
    const std::size_t part = feed != nullptr ? static_cast<std::size_t>(feed - p) + 1 : std::strlen(p);
    const std::size_t take = std::min<std::size_t>(part, m_dwLineBufferSize - line_length_);
    std::memcpy(m_szLineBuffer.get() + line_length_, p, take);
    line_length_ += static_cast<std::uint32_t>(take);
    // A line is also flushed when the buffer fills, even with no newline.
    if (feed != nullptr || line_length_ >= m_dwLineBufferSize) FlushLine();
    p += part;
    CheckGuard();
  }
}

void CLogFile::CheckGuard() {
  if (std::memcmp(m_szLineBuffer.get() + m_dwLineBufferSize + 2, c_szOverflowMsg, sizeof c_szOverflowMsg) != 0)
    Assertion(__LINE__, "strcmp(m_szLineBuffer + m_dwLineBufferSize + 2, c_szOverflowMsg) == 0");
}

// This reports through debug output only; execution carries on.
void CLogFile::Assertion(int line, const char* condition) {
  char text[512];
  char number[16];
  std::snprintf(number, sizeof number, "%d", line);
  std::snprintf(text, sizeof text, "Assertion failed on line %s in file %s.\n\n%s", number, __FILE__, condition);
  platform::OutputDebugString(text);
}

// The mutex is created on first use. Each successful wait is counted, including nested takes from
// FlushLine into WriteToFile, so Close can detect an unmatched pair.
bool CLogFile::TakeMain() {
  if (!m_hMainMutex) {
    auto mutex = platform::CreateMutex(main_mutex_name_, false);
    if (!mutex) return false;
    m_hMainMutex = std::move(*mutex);
  }
  // An owner that died holding the mutex abandons it: the next writer takes it over.
  if (m_hMainMutex->Wait(platform::INFINITE) == platform::WAIT_FAILED) return false;
  ++m_nMainMutexCount;
  return true;
}

void CLogFile::GiveMain() {
  --m_nMainMutexCount;
  (void)m_hMainMutex->Release();
}

void CLogFile::SharedBufferError() {
  const std::string& text = shared_.LastError();
  Error(text.empty() ? "CSharedBuffer: <no error string>" : text.c_str());
}

// The prefix is built once, so the debug output and the file carry the same time. The trailing
// newline becomes CRLF.
bool CLogFile::FlushLine() {
  if (!TakeMain()) return false;
  const std::string prefix = timestamps_ ? BuildPrefix() : std::string();
  std::string line(m_szLineBuffer.get(), line_length_);
  if (timestamps_) ToDebugOutput(prefix.c_str());
  ToDebugOutput(line.c_str());
  if (!line.empty() && line.back() == '\n') line.pop_back();
  line += "\r\n";
  bool ok = true;
  if (!buffered_) {
    // Unbuffered, the prefix and the line are two writes, and the roll-over check applies only to
    // the line.
    ok = WriteToFile(prefix.data(), prefix.size(), false) && WriteToFile(line.data(), line.size(), true);
  } else if (shared_.GetExclusiveAccess()) {
    const std::uint32_t size = shared_.GetSize();
    const std::uint32_t length = shared_.GetDataLength();
    if (length > size) Assertion(__LINE__, "GetDataLength() <= GetSize()");
    if (prefix.size() + line.size() + 1 > size - length) {
      ok = WriteToFile(shared_.GetDataPtr(), length, true);
      shared_.Clear();
    }
    if (!shared_.AddString((prefix + line).c_str())) SharedBufferError();
    shared_.ReleaseExclusiveAccess();
  } else {
    SharedBufferError();
    ok = false;
  }
  GiveMain();
  // The line is reset even on failure, so a line that could not be written is dropped.
  line_length_ = 0;
  return ok;
}

// Lock order is always main mutex, then file mutex; both are given back in reverse order.
bool CLogFile::WriteToFile(const char* data, std::size_t count, bool rollover_check) {
  if (count == 0) return true;
  if (!TakeMain()) return false;
  if (!m_hFileMutex || m_hFileMutex->Wait(platform::INFINITE) == platform::WAIT_FAILED) {
    GiveMain();
    return false;
  }
  ++m_nFileMutexCount;
  const bool ok = WriteFileLocked(data, count, rollover_check);
  --m_nFileMutexCount;
  (void)m_hFileMutex->Release();
  GiveMain();
  return ok;
}

// Called holding both mutexes. The file is opened and closed for every write, so
// other writers (the line control's log among them) append between two of ours.
bool CLogFile::WriteFileLocked(const char* data, std::size_t count, bool rollover_check) {
  // The file is opened in append mode, so each write lands at the current end even if others wrote
  // in between.
  std::FILE* f = std::fopen(file_name_.c_str(), "ab");
  if (f == nullptr) {
    Error("CLogFile::WriteToFile - Cannot open log file");
    return false;
  }
  if (std::fseek(f, 0, SEEK_END) != 0) {
    std::fclose(f);
    Error("CLogFile::WriteToFile - Seek error");
    return false;
  }
  const long size = std::ftell(f);
  // Roll-over: with a limit of 1000, a size of 990 and a count of 20, 1010 > 1000, so the current
  // file replaces the second file and a fresh one is started.
  if (rollover_check && size >= 0 && static_cast<std::uint64_t>(size) + count > maximum_size_) {
    if (std::fclose(f) != 0) {
      Error("CLogFile::WriteToFile - CloseHandle() error");
      return false;
    }
    std::error_code ec;
    const bool second_exists = std::filesystem::exists(second_file_name_, ec);
    // A missing second file is not an error; it simply means there is nothing to delete.
    if (ec && ec != std::errc::no_such_file_or_directory) {
      Error("CLogFile::WriteToFile - Error searching for old secondary log file.");
      return false;
    }
    if (second_exists && !std::filesystem::remove(second_file_name_, ec)) {
      Error("CLogFile::WriteToFile - Error deleting old secondary log file.");
      return false;
    }
    std::filesystem::rename(file_name_, second_file_name_, ec);
    if (ec) {
      Error("CLogFile::WriteToFile - Error renaming log file : no secondary log file created");
      return false;
    }
    // "x" makes the create fail if another writer made the file after the rename.
    f = std::fopen(file_name_.c_str(), "wbx");
    if (f == nullptr) {
      Error("CLogFile::WriteToFile - Couldn't open new log file");
      return false;
    }
  }
  const std::size_t written = std::fwrite(data, 1, count, f);
  // Error state and close result are both taken before reporting, so the file is always closed.
  // Errors are reported in order: write error, short write, close failure.
  const bool write_error = std::ferror(f) != 0;
  const bool close_failed = std::fclose(f) != 0;
  if (write_error) {
    Error("CLogFile::WriteFile - Error: error writing to file.");
    return false;
  }
  if (written != count) {
    Error("CLogFile::WriteToFile - Error: entire buffer not written to file.");
    return false;
  }
  if (close_failed) {
    Error("CLogFile::WriteToFile - Error closing log file");
    return false;
  }
  return true;
}

void CLogFile::Error(const char* text) {
  if (text == nullptr) {
    platform::ui::MessageBox("Internal log file error: bad pointer passed to Error().", "Error", platform::ui::MB_OK);
    return;
  }
  // The last error is read before BuildPrefix and the string work can change it.
  const platform::DWORD last = platform::GetLastError();
  std::string message = BuildPrefix() + ": " + text + "\nLog file path \"" + file_name_ + "\"\n";
  if (last != 0) {
    char code[64];
    std::snprintf(code, sizeof code, "\nGetLastError()=0x%lx\n", static_cast<unsigned long>(last));
    std::string system_text;
    platform::FormatMessage(last, system_text);
    message += code + system_text;
  }
  if (message.size() > kMaxError) message.resize(kMaxError);
  // Every error shows a blocking message box as well as going to debug output.
  platform::ui::MessageBox(message, "Log file error", platform::ui::MB_OK | platform::ui::MB_ICONERROR);
  platform::OutputDebugString(message + "\n");
}

}  // namespace ttsdest

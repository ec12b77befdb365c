// CLogFile: the audio destination's log writer.
//
// Several log objects live at once in a process (the module's, the dependency dump's,
// one per playing thread, one for the data callbacks), each with its own tag and
// level; all of them append to one log file, the line control's, serialised across
// processes by the named mutexes "Quorvel Main Mutex" (the writers' work) and
// "Quorvel Log Mutex" (the appends to the file, shared with the line control's log).
// In buffered mode (the default) a line is copied into the machine-wide shared buffer
// "class CLogFile output buffer"; the file is written when that buffer is full or a
// log object closes.
//
// A line is "hh:mm:ss.cc <tag> <text>" and ends in CR LF. Settings come from
// [Control] and [CompatibilityHacks] of qrvlx.ini when an object is constructed.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/kernel/mutex.h"
#include "ttsdest/log/shared_buffer.h"

namespace ttsdest {

class CLogFile {
 public:
  // Reads the settings, opens the object with them and applies LogForce; the object
  // exists even when Open failed (it then writes nothing).
  CLogFile();
  // An object that is not opened yet (for Open with explicit arguments).
  struct Unopened {};
  explicit CLogFile(Unopened) {}
  virtual ~CLogFile();
  CLogFile(const CLogFile&) = delete;
  CLogFile& operator=(const CLogFile&) = delete;

  bool Open(const char* file, const char* second_file, bool append, std::uint32_t maximum_size, bool buffered,
            std::uint32_t shared_buffer_size, std::uint32_t line_buffer_size, const char* main_mutex_name,
            const char* file_mutex_name);
  bool Close();
  bool IsOpen() const { return open_; }

  void SetTag(const char* tag);
  int SetLevel(int level);
  int Level() const { return level_.load(); }
  const std::string& FileName() const { return file_name_; }

  void WriteError(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void WriteInfo(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void WriteTrace(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void WriteV(int level, const char* format, va_list args) __attribute__((format(printf, 3, 0)));

  // The newest open object opened by the calling thread, or nullptr.
  static CLogFile* OfCallingThread();

 protected:
  // The line prefix: "hh:mm:ss.cc <tag> ".
  virtual std::string BuildPrefix();
  // Shows the text in a message box titled "Log file error" and sends it to the
  // debug output; the object stays usable.
  virtual void Error(const char* text);

 private:
  bool FlushLine();
  bool WriteToFile(const char* data, std::size_t count, bool rollover_check);
  bool WriteFileLocked(const char* data, std::size_t count, bool rollover_check);
  bool TakeMain();
  void GiveMain();
  void SharedBufferError();
  void CheckGuard();
  void Assertion(int line, const char* condition);
  void FreeAll();

  bool open_ = false;
  bool timestamps_ = true;
  std::uint32_t thread_ = 0;
  std::string tag_;
  bool append_ = true;
  bool buffered_ = false;
  std::atomic<int> level_{0};
  // An object is meant for its thread, but the runtime's traces and the callbacks of
  // several playing threads may reach one object: a line is assembled under this lock.
  std::recursive_mutex write_lock_;
  std::string main_mutex_name_, file_mutex_name_;
  std::string file_name_, second_file_name_;
  std::uint32_t maximum_size_ = 0;
  std::uint32_t shared_buffer_size_ = 0;
  std::optional<platform::Mutex> m_hMainMutex, m_hFileMutex;
  int m_nMainMutexCount = 0, m_nFileMutexCount = 0;
  std::uint32_t m_dwLineBufferSize = 0;
  std::unique_ptr<char[]> m_szLineBuffer;
  std::uint32_t line_length_ = 0;
  std::unique_ptr<char[]> format_buffer_;
  CSharedBuffer shared_;
  bool registered_ = false;
};

// The texts of the writer's settings, as read at construction.
struct LogSettings {
  std::string log_dir;
  std::string file, second_file;
  bool append = true;
  std::uint32_t maximum_size = 250000;
  bool buffered = true;
  bool force = false;
  bool startup = false;
};
LogSettings ReadLogSettings();

inline constexpr const char* kMainMutexName = "Quorvel Main Mutex";
inline constexpr const char* kFileMutexName = "Quorvel Log Mutex";
inline constexpr const char* kOutputBufferName = "class CLogFile output buffer";
inline constexpr std::uint32_t kSharedBufferSize = 0x8000;
inline constexpr std::uint32_t kLineBufferSize = 1024;

}  // namespace ttsdest

// CSharedBuffer: a machine-wide text buffer in named shared memory, guarded by the
// named mutex "class CSharedBuffer mutex".
//
// The block holds {length, size, data}: size is the number of characters the buffer
// holds, length the number in use; data stays NUL-terminated. The block is made
// 4 x size + 8 bytes large. Every use of the data happens between
// GetExclusiveAccess and ReleaseExclusiveAccess. Failures keep their text as the last
// error, which the log object hands to its own error report.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/kernel/mutex.h"
#include "platform/kernel/shared_memory.h"

namespace ttsdest {

class CSharedBuffer {
 public:
  CSharedBuffer() = default;
  ~CSharedBuffer();
  CSharedBuffer(const CSharedBuffer&) = delete;
  CSharedBuffer& operator=(const CSharedBuffer&) = delete;

  // Opens (or creates) the block of that name. An existing block keeps its own size,
  // which *actual_size receives.
  bool Open(const char* name, std::uint32_t size, std::uint32_t* actual_size);
  bool Close();
  bool GetExclusiveAccess();
  bool ReleaseExclusiveAccess();

  char* GetDataPtr();
  std::uint32_t GetDataLength();
  std::uint32_t GetSize();
  bool AddString(const char* text);
  bool Clear();

  bool IsOpen() const { return open_; }
  // The text of the last failure; empty when there was none.
  const std::string& LastError() const { return last_error_; }

 private:
  struct Header {
    std::uint32_t length;
    std::uint32_t size;
  };
  bool Fail(std::string text);
  bool NeedAccess(const char* function);
  Header* header() const { return static_cast<Header*>(m_hFileMap.data()); }

  platform::SharedMemory m_hFileMap;
  std::optional<platform::Mutex> m_hMutex;
  char* m_buffer = nullptr;  // the data, while access is held
  bool open_ = false;
  bool exclusive_ = false;
  int mutex_count_ = 0;
  std::string last_error_;
};

}  // namespace ttsdest

// CCache: the byte ring between the engine's DataSet and the playing thread.
//
// The ring holds about eight seconds of the engine's audio. Its callers hold its
// lock (`lock()`) around every use; the lock is recursive because emptying the ring
// at the end of a play happens inside the playing thread's end-of-play check.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/com/hresult.h"
#include "ttsdest/log/log_file.h"

namespace ttsdest {

class CCache {
 public:
  // Allocates the ring of `size` bytes filled with 0xCC; false when it cannot.
  [[nodiscard]] bool Create(std::uint32_t size);

  // Appends up to the free space; *stored receives the count.
  platform::HRESULT DataAdd(const void* data, std::uint32_t bytes, std::uint32_t* stored, CLogFile& log);
  // Takes the oldest bytes, at most n; returns the count.
  std::uint32_t Read(void* destination, std::uint32_t n);
  void Empty();

  std::uint32_t Size() const { return static_cast<std::uint32_t>(ring_.size()); }
  std::uint32_t Fill() const { return fill_; }
  std::uint32_t FreeSpace() const { return Size() - fill_; }
  std::uint32_t ReadPosition() const { return read_; }

  std::recursive_mutex& lock() { return lock_; }

 private:
  std::vector<std::uint8_t> ring_;
  std::uint32_t read_ = 0;
  std::uint32_t fill_ = 0;
  std::recursive_mutex lock_;
};

}  // namespace ttsdest

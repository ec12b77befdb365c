// The audio ring: appending with wrap-around, reading the oldest bytes, emptying.
#include "ttsdest/cache.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace ttsdest {

// Every byte of a new or emptied ring holds this value; Read only ever copies bytes inside the
// fill count.
constexpr std::uint8_t kEmptyFill = 0xCC;

// On bad_alloc this returns false without touching read_ and fill_. On success both counters are
// reset, so any queued audio is discarded.
bool CCache::Create(std::uint32_t size) {
  try {
    ring_.assign(size, kEmptyFill);
  } catch (const std::bad_alloc&) {
    return false;
  }
  read_ = 0;
  fill_ = 0;
  return true;
}

platform::HRESULT CCache::DataAdd(const void* data, std::uint32_t bytes, std::uint32_t* stored, CLogFile& log) {
  *stored = 0;
  if (ring_.empty()) {
    log.WriteError("ERROR - CCache DataAdd the cache is null.\n");
    return platform::E_FAIL;
  }
  if (data == nullptr) {
    log.WriteError("ERROR - CCache DataAdd the buffer parameter is null.\n");
    return platform::E_FAIL;
  }
  // Overflowing input is cut to the free space, not refused: the call still returns S_OK, so
  // callers must compare *stored with bytes.
  if (bytes > FreeSpace()) {
    log.WriteError("ERROR - CCache DataAdd there is not enough room in the cache\n");
    bytes = FreeSpace();
  }
  const auto* from = static_cast<const std::uint8_t*>(data);
  // The write point follows the oldest byte by fill_, wrapping: Size 100, read_ 90, fill_ 20 gives
  // write 10.
  const std::uint32_t write = (read_ + fill_) % Size();
  // Split at the ring's end: Size 100, write 95, bytes 10 copies 5 bytes to 95..99 and 5 to 0..4;
  // without a wrap the second memcpy copies zero bytes.
  const std::uint32_t first = std::min(bytes, Size() - write);
  std::memcpy(ring_.data() + write, from, first);
  std::memcpy(ring_.data(), from + first, bytes - first);
  fill_ += bytes;
  *stored = bytes;
  return platform::S_OK;
}

std::uint32_t CCache::Read(void* destination, std::uint32_t n) {
  const std::uint32_t k = std::min(fill_, n);
  // Returning here also keeps an empty or uncreated ring (Size 0) away from the modulo below.
  if (k == 0) return 0;
  auto* to = static_cast<std::uint8_t*>(destination);
  // Same split as DataAdd: Size 100, read_ 98, k 5 copies 2 bytes, then 3 from the start, and
  // read_ becomes 3.
  const std::uint32_t first = std::min(k, Size() - read_);
  std::memcpy(to, ring_.data() + read_, first);
  std::memcpy(to + first, ring_.data(), k - first);
  fill_ -= k;
  read_ = (read_ + k) % Size();
  return k;
}

void CCache::Empty() {
  fill_ = 0;
  read_ = 0;
  std::fill(ring_.begin(), ring_.end(), kEmptyFill);
}

}  // namespace ttsdest

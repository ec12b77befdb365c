// The table of open streams.
#include "platform/wave/handles.h"

#include <map>
#include <mutex>

namespace platform::wave_internal {
namespace {

// Keeps a process-wide registry of open output and input streams, keyed by each stream's own
// address, which is also the handle callers hold. Every function takes the one mutex. Lookups
// return a shared_ptr copy, so a stream found by one thread stays alive even if another removes it
// from the map meanwhile.
struct HandleTable {
  std::mutex mutex;
  std::map<const void*, std::shared_ptr<WaveOutStream>> out;
  std::map<const void*, std::shared_ptr<WaveInStream>> in;
};

HandleTable& Handles() {
  // A function-local static, built on first use and shared by both maps.
  static HandleTable table;
  return table;
}

template <typename T>
std::shared_ptr<T> Find(std::map<const void*, std::shared_ptr<T>>& map, const void* handle) {
  std::lock_guard lock(Handles().mutex);
  auto it = map.find(handle);
  return it != map.end() ? it->second : nullptr;
}

}  // namespace

void AddStream(std::shared_ptr<WaveOutStream> stream) {
  std::lock_guard lock(Handles().mutex);
  // The key is read before the move empties `stream`.
  const void* key = stream.get();
  Handles().out.emplace(key, std::move(stream));
}

void AddStream(std::shared_ptr<WaveInStream> stream) {
  std::lock_guard lock(Handles().mutex);
  const void* key = stream.get();
  Handles().in.emplace(key, std::move(stream));
}

std::shared_ptr<WaveOutStream> FindStream(HWAVEOUT handle) { return Find(Handles().out, handle); }
std::shared_ptr<WaveInStream> FindStream(HWAVEIN handle) { return Find(Handles().in, handle); }

void RemoveStream(HWAVEOUT handle) {
  std::lock_guard lock(Handles().mutex);
  // Erasing a handle that is not in the map does nothing.
  Handles().out.erase(handle);
}

void RemoveStream(HWAVEIN handle) {
  std::lock_guard lock(Handles().mutex);
  Handles().in.erase(handle);
}

bool AnyStreamOpen() {
  std::lock_guard lock(Handles().mutex);
  return !Handles().out.empty() || !Handles().in.empty();
}

}  // namespace platform::wave_internal

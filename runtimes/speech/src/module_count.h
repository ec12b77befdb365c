// Objects and server locks alive in the library: DllCanUnloadNow says S_OK only when
// both are 0.
#pragma once

#include <atomic>

namespace speech {

std::atomic<long>& LiveObjects();
std::atomic<long>& ServerLocks();

// Counts one live object for as long as it exists.
class LiveObject {
 public:
  LiveObject() { ++LiveObjects(); }
  ~LiveObject() { --LiveObjects(); }
  LiveObject(const LiveObject&) = delete;
  LiveObject& operator=(const LiveObject&) = delete;
};

}  // namespace speech

// The library's counts of live objects and server locks; see module_count.h.
#include "runtimes/speech/src/module_count.h"

namespace speech {

std::atomic<long>& LiveObjects() {
  static std::atomic<long> count{0};
  return count;
}

std::atomic<long>& ServerLocks() {
  static std::atomic<long> count{0};
  return count;
}

}  // namespace speech

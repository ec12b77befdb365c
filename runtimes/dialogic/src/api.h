// Shared helpers of the exported functions: visibility and the lock-and-find pattern.
#pragma once

#include "runtimes/dialogic/src/runtime.h"

#define DLGSIM_API extern "C" __attribute__((visibility("default")))

namespace dlgsim {

// Holds the runtime's lock for one exported call.
struct Call {
  Runtime& rt = Runtime::Get();
  std::unique_lock<std::mutex> lock{rt.mu};
  Device* Dev(int handle) { return rt.Dev(handle); }
};

}  // namespace dlgsim

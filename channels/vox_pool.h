// The machine-wide voice resource pool as the back ends see it: N 32-bit entries in
// named shared memory, entry k - 1 holding the line that borrows VOX k, or -1. The
// line control maps the memory at start-up and hands its view here; with no view the
// process has no pool.
#pragma once

#include <cstdint>
#include <span>

namespace qrvlx {

inline constexpr const char* kVoxPoolMutexName = "VOX Pool Mutex";

// The mapped entries, empty when the process has no pool. Read and written only under
// the named mutex kVoxPoolMutexName.
[[nodiscard]] std::span<std::int32_t> VoxPoolEntries();
void SetVoxPoolEntries(std::span<std::int32_t> entries);

}  // namespace qrvlx

// The process's view of the voice resource pool.
#include "channels/vox_pool.h"

namespace qrvlx {

namespace {
std::span<std::int32_t> g_entries;
}  // namespace

std::span<std::int32_t> VoxPoolEntries() { return g_entries; }
void SetVoxPoolEntries(std::span<std::int32_t> entries) { g_entries = entries; }

}  // namespace qrvlx

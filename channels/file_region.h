// A region of an open file, the entry of the file-region lists that PlayFileList
// plays one after another.
#pragma once

#include <cstdint>

namespace qrvlx {

// One entry of the list handed to PlayFileList (12 bytes). The list ends with an
// entry whose offset is -1.
struct FileRegion {
  std::uint16_t kind = 0;
  std::uint16_t handle = 0;
  std::int32_t offset = 0;
  std::int32_t length = 0;
};
static_assert(sizeof(FileRegion) == 12);

}  // namespace qrvlx

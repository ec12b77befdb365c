// The task allocator as an interface (IMalloc) and the COM build version.
//
// CoGetMalloc hands out the process's one task allocator, the same memory as
// CoTaskMemAlloc/CoTaskMemFree: a block taken through either is freed through
// either. The allocator is static; AddRef and Release only count.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/com/unknown.h"

namespace platform {

// {00000002-0000-0000-C000-000000000046}
inline constexpr IID IID_IMalloc{0x00000002, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

class IMalloc : public IUnknown {
 public:
  virtual void* Alloc(std::size_t size) = 0;
  virtual void* Realloc(void* block, std::size_t size) = 0;
  virtual void Free(void* block) = 0;
  // The usable size of a block of this allocator.
  virtual std::size_t GetSize(void* block) = 0;
  // 1 when the block is this allocator's, 0 when not, -1 when it cannot tell.
  virtual int DidAlloc(void* block) = 0;
  virtual void HeapMinimize() = 0;

 protected:
  ~IMalloc() override = default;
};

// Memory context of CoGetMalloc: only MEMCTX_TASK exists.
inline constexpr std::uint32_t MEMCTX_TASK = 1;

// E_INVALIDARG for another context or no output.
HRESULT CoGetMalloc(std::uint32_t memory_context, IMalloc** allocator);

// Major version in the high word, minor in the low word: 23.640, the build that
// programs of this interface have always checked for (major 23).
inline constexpr std::uint32_t kComMajorBuild = 23;
inline constexpr std::uint32_t kComMinorBuild = 640;
std::uint32_t CoBuildVersion();

}  // namespace platform

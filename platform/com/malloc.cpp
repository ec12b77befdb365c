// The process's task allocator behind IMalloc, and the COM build version.
#include "platform/com/malloc.h"

#include <malloc.h>

#include "platform/com/com.h"

namespace platform {
namespace {

class TaskAllocator final : public IMalloc {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IMalloc) {
      *object = static_cast<IMalloc*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The allocator lives as long as the process: the counts mean nothing.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }

  void* Alloc(std::size_t size) override { return CoTaskMemAlloc(size); }
  void* Realloc(void* block, std::size_t size) override { return CoTaskMemRealloc(block, size); }
  void Free(void* block) override { CoTaskMemFree(block); }
  std::size_t GetSize(void* block) override { return block ? malloc_usable_size(block) : 0; }
  // The C heap cannot say whether a pointer is one of its blocks.
  int DidAlloc(void* block) override { return block ? -1 : 0; }
  void HeapMinimize() override { malloc_trim(0); }
};

TaskAllocator task_allocator;

}  // namespace

HRESULT CoGetMalloc(std::uint32_t memory_context, IMalloc** allocator) {
  if (!allocator) return E_INVALIDARG;
  *allocator = nullptr;
  if (memory_context != MEMCTX_TASK) return E_INVALIDARG;
  *allocator = &task_allocator;
  return S_OK;
}

std::uint32_t CoBuildVersion() { return (kComMajorBuild << 16) | kComMinorBuild; }

}  // namespace platform

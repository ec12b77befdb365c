// The reference count of an object served through its interfaces: AddRef and
// Release for every interface it derives from; the last Release deletes it. An
// object starts with the one reference its maker hands out.
#pragma once

#include <atomic>

#include "platform/com/unknown.h"

namespace platform {

template <class... Interfaces>
class RefCounted : public Interfaces... {
 public:
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

}  // namespace platform

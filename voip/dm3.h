// The DM3 runtime as the IPLink layer uses it: owned message buffers and paths, the
// body of a buffer as fields, and the runtime's last error.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "common/binding/dialapi.h"

namespace voip {

struct MmbFree {
  void operator()(MNT_MMB* mmb) const {
    if (mmb != nullptr) (void)mntFreeMMB(mmb);
  }
};
using Mmb = std::unique_ptr<MNT_MMB, MmbFree>;

// A message path, closed with its owner.
class Path {
 public:
  Path() = default;
  explicit Path(MNT_HANDLE h) : h_(h) {}
  Path(Path&& o) noexcept : h_(o.Release()) {}
  Path& operator=(Path&& o) noexcept {
    if (this != &o) {
      (void)Close();
      h_ = o.Release();
    }
    return *this;
  }
  ~Path() { (void)Close(); }
  MNT_HANDLE Get() const { return h_; }
  bool Valid() const { return h_ != MNT_INVALID_HANDLE; }
  [[nodiscard]] bool Close() {
    if (h_ == MNT_INVALID_HANDLE) return true;
    const MNT_HANDLE h = Release();
    return mntCloseMpath(h) != 0;
  }

 private:
  MNT_HANDLE Release() {
    const MNT_HANDLE h = h_;
    h_ = MNT_INVALID_HANDLE;
    return h;
  }
  MNT_HANDLE h_ = MNT_INVALID_HANDLE;
};

// A cleared buffer with the header set (type, a transaction id of at least 1000, the
// destination) and the body laid in as fields; null when the runtime refuses.
Mmb NewMessage(std::uint32_t type, const MNT_COMP_ADDR& dest, std::span<const std::uint8_t> body);

// The body in use of a received buffer.
std::span<const std::uint8_t> BodyOf(const MNT_MMB& mmb);

// The runtime's last error and its text.
unsigned long Dm3Error();
const char* Dm3ErrorText(unsigned long code);

}  // namespace voip

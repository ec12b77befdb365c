// A field of a line's record that a back end's event thread and the control's thread
// both use: the event thread records a hang-up or a termination while the control's
// thread polls for it in a wait loop. The value is reachable only through Load, Store
// and Exchange, which are atomic, so no access to it can be a plain one by mistake.
#pragma once

#include <atomic>

namespace qrvlx {

template <typename T>
class SharedField {
 public:
  constexpr SharedField() = default;
  constexpr explicit SharedField(T initial) : value_(initial) {}
  // Copying a record (resetting it to its defaults) copies the value; it happens on
  // the control's thread while no back-end thread uses the table.
  SharedField(const SharedField& other) : value_(other.Load()) {}
  SharedField& operator=(const SharedField& other) {
    Store(other.Load());
    return *this;
  }

  T Load() const { return value_.load(); }
  void Store(T value) { value_.store(value); }
  // The value before, replaced in one step (a flag taken and cleared together).
  T Exchange(T value) { return value_.exchange(value); }

 private:
  std::atomic<T> value_{};
};

}  // namespace qrvlx

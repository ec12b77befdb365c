// A field of a line's record that a back end's event thread and the control's thread
// both use: the event thread records a hang-up or a termination while the control's
// thread polls for it in a wait loop. The value is reachable only through Load, Store
// and Exchange, which are atomic, so no access to it can be a plain one by mistake.
#pragma once

#include <atomic>
#include <cstdint>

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

// A device number of a line's record: the control's thread sets it at assignment
// and release while a back end's event thread reads it to find the line of an event.
// The record keeps a plain field (the table is shared memory of plain records and the
// control's own code reads it plainly); these two calls are what the two threads
// meet through.
inline std::int32_t LoadDevice(const std::int32_t& field) {
  return std::atomic_ref<std::int32_t>(const_cast<std::int32_t&>(field)).load();
}
inline void StoreDevice(std::int32_t& field, std::int32_t device) { std::atomic_ref<std::int32_t>(field).store(device); }

}  // namespace qrvlx

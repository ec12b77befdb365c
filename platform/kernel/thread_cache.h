// A value kept per thread, for caches of values that are costly to work out.
#pragma once

namespace platform {

// The calling thread's T (value-initialised on first use), or nullptr once the
// thread's objects are being destroyed: objects destroyed after it (a static object
// that closes a slot at exit, a thread-local one made before it) then do without the
// cache instead of using a destroyed one. One cache per type: give each use a type
// of its own.
template <class T>
T* ThreadCache() {
  thread_local bool gone = false;  // a plain flag: it outlives the holder
  struct Holder {
    T value{};
    ~Holder() { gone = true; }
  };
  if (gone) return nullptr;
  thread_local Holder holder;
  return &holder.value;
}

}  // namespace platform

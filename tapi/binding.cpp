// Binding "TAPI32.DLL" function by function, with every failure remembered.
#include <dlfcn.h>

#include <array>
#include <mutex>

#include "common/binding/runtime_files.h"
#include "tapi/tapi_api.h"

namespace qrvlx::tapi {

namespace {

constexpr const char* kLibraryName = "TAPI32.DLL";
constexpr std::size_t kFunctions = static_cast<std::size_t>(Fn::kCount);

constexpr std::array<const char*, kFunctions> kNames = {
#define QRVLX_TAPI_NAME(name) #name,
    QRVLX_TAPI_FUNCTIONS(QRVLX_TAPI_NAME)
#undef QRVLX_TAPI_NAME
};

// A function's binding: not tried yet, bound to an address, or missing for good.
enum class BindState : std::uint8_t { kNotTried, kFound, kMissing };

struct Binding {
  std::mutex lock;
  bool libraryTried = false;
  void* library = nullptr;  // loaded once per process and never unloaded
  std::array<BindState, kFunctions> state{};
  std::array<void*, kFunctions> address{};
};

Binding& TheBinding() {
  static Binding binding;
  return binding;
}

void* LoadLibrary() {
  const std::string path = DialAPIRuntimePath(kLibraryName).string();
  return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

}  // namespace

void* Resolve(Fn fn) {
  Binding& b = TheBinding();
  const auto i = static_cast<std::size_t>(fn);
  std::lock_guard lock(b.lock);
  if (b.state[i] == BindState::kNotTried) {
    if (!b.libraryTried) {
      b.libraryTried = true;
      b.library = LoadLibrary();
    }
    void* address = b.library != nullptr ? dlsym(b.library, kNames[i]) : nullptr;
    b.address[i] = address;
    b.state[i] = address != nullptr ? BindState::kFound : BindState::kMissing;
  }
  return b.address[i];
}

void ResetBinding() {
  Binding& b = TheBinding();
  std::lock_guard lock(b.lock);
  // A loaded library stays loaded: threads it started may still be running in it.
  b.library = nullptr;
  b.libraryTried = false;
  b.state.fill(BindState::kNotTried);
  b.address.fill(nullptr);
}

}  // namespace qrvlx::tapi

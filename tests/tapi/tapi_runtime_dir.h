// A runtime folder for one test: the simulated boards' libraries, and a TAPI provider
// as "TAPI32.DLL" when one is given. QRVLX_RUNTIME_DIR points at it while it lives.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/binding/runtime_files.h"

namespace tapi_test {

class RuntimeDir {
 public:
#ifdef QRVLX_STUB_TAPI_PATH
  // With the stub provider, or none.
  explicit RuntimeDir(bool withStub) : RuntimeDir(withStub ? QRVLX_STUB_TAPI_PATH : nullptr) {}
  void AddStub() { AddProvider(QRVLX_STUB_TAPI_PATH); }
#endif
  // With the provider at `provider` as "TAPI32.DLL", or none when it is null.
  explicit RuntimeDir(const char* provider) {
    const std::filesystem::path boards = DialAPIRuntimeDirectory();
    // A new name each time: the loader knows a library by the path it was loaded from.
    static int made = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("qrvlx-tapi-runtime-" + std::to_string(::getpid()) + "-" + std::to_string(++made));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    for (const auto& entry : std::filesystem::directory_iterator(boards)) {
      if (entry.path().filename() == "libtapi32.so") continue;
      std::filesystem::create_symlink(entry.path(), dir_ / entry.path().filename());
    }
    if (provider != nullptr) AddProvider(provider);
    setenv("QRVLX_RUNTIME_DIR", dir_.c_str(), 1);
  }
  ~RuntimeDir() {
    unsetenv("QRVLX_RUNTIME_DIR");
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  RuntimeDir(const RuntimeDir&) = delete;
  RuntimeDir& operator=(const RuntimeDir&) = delete;

  void AddProvider(const char* path) { std::filesystem::create_symlink(path, dir_ / "libtapi32.so"); }

 private:
  std::filesystem::path dir_;
};

}  // namespace tapi_test

// One platform per process: two separately linked libraries that use the platform,
// loaded together with this program, share one class table, one window table with
// its queues and timers, and one COM state.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "platform/com/com.h"
#include "platform/window/window.h"

namespace {

// One of the two libraries, loaded on its own (RTLD_LOCAL): its functions are
// reached through its own handle.
class Plugin {
 public:
  explicit Plugin(const char* path) : handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr) throw std::runtime_error(std::string("cannot load ") + path);
  }
  ~Plugin() { dlclose(handle_); }
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  template <typename Fn>
  Fn* Entry(const char* name) const {
    auto* fn = reinterpret_cast<Fn*>(dlsym(handle_, name));
    if (fn == nullptr) throw std::runtime_error(std::string("no ") + name);
    return fn;
  }

 private:
  void* handle_;
};

TEST(OnePlatform, LibrariesLoadedTogetherShareTheProcessState) {
  Plugin a(PLUGIN_A_PATH);
  Plugin b(PLUGIN_B_PATH);

  // A class name one library registered is taken for the other.
  auto register_class = [](const Plugin& p, const char* name) {
    return p.Entry<platform::ATOM(const char*)>("plugin_register_class")(name);
  };
  EXPECT_NE(register_class(a, "OnePlatformClass"), 0);
  EXPECT_EQ(register_class(b, "OnePlatformClass"), 0);

  // What b posts and times on a's window, this program's own loop hands to a's
  // window procedure.
  int posted = 0;
  int ticks = 0;
  platform::HWND window =
      a.Entry<platform::HWND(const char*, int*, int*)>("plugin_create_window")("OnePlatformWindow", &posted, &ticks);
  ASSERT_NE(window, 0u);
  EXPECT_EQ(platform::FindWindow("OnePlatformWindow", nullptr), window);
  EXPECT_TRUE(b.Entry<bool(platform::HWND)>("plugin_post")(window));
  EXPECT_TRUE(b.Entry<bool(platform::HWND)>("plugin_set_timer")(window));
  EXPECT_EQ(platform::PumpMessagesUntil([&] { return posted == 1 && ticks > 0; }, std::chrono::seconds(30)),
            platform::PumpResult::kDone);
  EXPECT_TRUE(platform::DestroyWindow(window));

  // The thread a initialised for COM is initialised for b; the server a loaded is
  // loaded for b and for this program.
  EXPECT_EQ(a.Entry<platform::HRESULT()>("plugin_co_initialize")(), platform::S_OK);
  EXPECT_EQ(b.Entry<platform::HRESULT()>("plugin_co_initialize")(), platform::S_FALSE);
  ASSERT_EQ(platform::RegisterServerLibrary(TEST_SERVER_PATH), platform::S_OK);
  EXPECT_EQ(a.Entry<platform::HRESULT()>("plugin_create_counter")(), platform::S_OK);
  EXPECT_TRUE(b.Entry<bool(const char*)>("plugin_server_loaded")(TEST_SERVER_PATH));
  EXPECT_TRUE(platform::IsServerLibraryLoaded(TEST_SERVER_PATH));
  a.Entry<void()>("plugin_release")();
  a.Entry<void()>("plugin_co_uninitialize")();
  b.Entry<void()>("plugin_co_uninitialize")();
}

}  // namespace

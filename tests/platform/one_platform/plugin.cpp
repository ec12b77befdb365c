// A library that uses the platform, built twice as two separately linked libraries:
// loaded into one process, both must reach the one platform of that process.
#include "platform/com/com.h"
#include "platform/window/window.h"
#include "tests/platform/com/counter.h"

namespace {

platform::ComPtr<ICounter> counter;

}  // namespace

#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

PLUGIN_EXPORT platform::ATOM plugin_register_class(const char* name) {
  platform::WNDCLASS window_class;
  window_class.lpszClassName = name;
  return platform::RegisterClass(window_class);
}

// A window whose procedure counts the posted messages and the timer ticks it gets.
PLUGIN_EXPORT platform::HWND plugin_create_window(const char* class_name, int* posted, int* ticks) {
  return platform::CreateWindow(class_name, "", [posted, ticks](platform::HWND hwnd, platform::UINT message,
                                                                platform::WPARAM wparam, platform::LPARAM lparam) {
    if (message == platform::WM_USER) ++*posted;
    if (message == platform::WM_TIMER) ++*ticks;
    return platform::DefWindowProc(hwnd, message, wparam, lparam);
  });
}

PLUGIN_EXPORT bool plugin_post(platform::HWND hwnd) { return platform::PostMessage(hwnd, platform::WM_USER, 0, 0); }

PLUGIN_EXPORT bool plugin_set_timer(platform::HWND hwnd) { return platform::SetTimer(hwnd, 7, 1) == 7; }

PLUGIN_EXPORT platform::HRESULT plugin_co_initialize() { return platform::CoInitialize(nullptr); }

PLUGIN_EXPORT void plugin_co_uninitialize() { platform::CoUninitialize(); }

// Creates the test server's object and keeps it until plugin_release.
PLUGIN_EXPORT platform::HRESULT plugin_create_counter() {
  return platform::CoCreateInstance(CLSID_TestCounter, nullptr, platform::CLSCTX_INPROC_SERVER, IID_ICounter,
                                    counter.PutVoid());
}

PLUGIN_EXPORT void plugin_release() { counter.Reset(); }

PLUGIN_EXPORT bool plugin_server_loaded(const char* path) { return platform::IsServerLibraryLoaded(path); }

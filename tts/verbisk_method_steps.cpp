// The steps every method of the control shares: its log lines, the check that an
// engine is assigned, and the waits that dispatch messages until an event.
#include <cstdarg>
#include <cstdio>

#include "common/log.h"
#include "platform/window/window.h"
#include "tts/tts_codes.h"
#include "tts/verbisk_common.h"
#include "tts/verbisk_ctrl.h"

namespace verbsapi {

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int size = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
  if (size > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

void CVerbiskCtrl::TraceMethod(const char* name) const {
  if (Logging()) LogPrintf("Vrbsk:Method:%s()\n", name);
}

void CVerbiskCtrl::TraceState() const {
  if (!Logging()) return;
  LogPrintf("   DeviceHandle:%d\n", device_handle_);
  LogPrintf("    EngineIndex:%d\n", engine_index_);
  LogPrintf("    DeviceIndex:%d\n", device_index_);
}

void CVerbiskCtrl::RequireAssigned() {
  if (device_handle_ == -1) Raise(kErrNotAssigned, kNotAssignedText);
}

void CVerbiskCtrl::ReturnsOk(const char* name) const {
  if (Logging()) LogPrintf("Vrbsk:Method:%s() Returns OK\n", name);
}

void CVerbiskCtrl::Returns(const char* name, long value) const {
  if (Logging()) LogPrintf("Vrbsk:Method:%s() Returns %d\n", name, static_cast<int>(value));
}

void CVerbiskCtrl::WaitUntil(const bool& first, const bool* second) {
  while (!first && (second == nullptr || !*second)) {
    platform::MSG msg{};
    const platform::BOOL got = platform::GetMessage(&msg, 0, 0, 0);
    if (got < 0) return;
    // A quit or close request ends the wait and is handed on to the outer loop.
    if (got == 0 || msg.message == platform::WM_CLOSE || msg.message == platform::WM_DESTROY) {
      platform::PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    platform::TranslateMessage(&msg);
    platform::DispatchMessage(&msg);
  }
}

}  // namespace verbsapi

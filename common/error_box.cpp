// Error boxes and system error texts.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "common/log.h"
#include "platform/kernel/last_error.h"
#include "platform/ui/prompter.h"

namespace {

constexpr std::size_t kErrorTextSize = 1024;
constexpr std::size_t kCaptionSize = 64;

// The module name in every error caption; ErrorBoxSetModule keeps at most 63 characters of a new
// one.
char error_module[kCaptionSize] = "QRVLX.OCX";

}  // namespace

void ErrorBoxSetModule(const char* module) {
  std::snprintf(error_module, sizeof error_module, "%s", module);
}

void ErrorBox(int number, const char* format, ...) {
  char text[kErrorTextSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  char caption[kCaptionSize + 32];
  // Module "QRVLX.OCX" and number 30036 give "QRVLX.OCX: Error 30036".
  std::snprintf(caption, sizeof caption, "%s: Error %d", error_module, number);
  platform::ui::MessageBox(text, caption,
                           platform::ui::MB_OK | platform::ui::MB_ICONSTOP | platform::ui::MB_TASKMODAL);
}

// Code -1 stands for the thread's last error. That error is saved first and put back before
// returning, so the caller's error state survives. The text stays valid until the next call on the
// same thread.
const char* SystemErrorText(long code) {
  // One buffer per thread: several threads report errors at once.
  thread_local char text[512];
  platform::DWORD saved = platform::GetLastError();
  platform::DWORD value = code == -1 ? saved : static_cast<platform::DWORD>(code);
  if (value == platform::ERROR_SUCCESS) {
    std::snprintf(text, sizeof text, "Success");
  } else {
    std::string message;
    platform::DWORD result = platform::FormatMessage(value, message);
    int as_int = static_cast<int>(value);
    // A code with no text and a failure to fetch the text are told apart, each showing the code in
    // decimal and hex with the failure's own number.
    if (result == platform::ERROR_MR_MID_NOT_FOUND) {
      std::snprintf(text, sizeof text, "%d (0x%x) 'Error string not found(%d)'", as_int, value,
                    static_cast<int>(result));
    } else if (result != platform::ERROR_SUCCESS) {
      std::snprintf(text, sizeof text, "%d (0x%x) 'Error retrieving the error string(%d)'", as_int,
                    value, static_cast<int>(result));
    } else {
      while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
      std::snprintf(text, sizeof text, "%d (0x%x) '%s'", as_int, value, message.c_str());
    }
  }
  platform::SetLastError(saved);
  return text;
}

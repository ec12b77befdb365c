// Delivering the provider's messages: each application gets a hidden window on the
// thread that called lineInitialize; the provider queues a message and posts to that
// window from whatever thread caused it, and the window procedure hands the message to
// the application's callback while that thread dispatches its messages. A message
// about a call that was deallocated, or a line that was closed, meanwhile is dropped.
#include "runtimes/tapi/src/messages.h"

#include "platform/window/window.h"
#include "runtimes/tapi/src/provider.h"

namespace tapisim {
namespace {

constexpr platform::UINT kDeliverMessage = platform::WM_USER + 0x1A1;

bool AboutCall(std::uint32_t message) {
  switch (message) {
    case LINE_CALLSTATE:
    case LINE_CALLINFO:
    case LINE_MONITORDIGITS:
    case LINE_MONITORTONE:
    case LINE_MONITORMEDIA:
    case LINE_GATHERDIGITS:
    case LINE_GENERATE:
      return true;
    default:
      return false;
  }
}

// Takes the application's next message; false when there is none to deliver.
bool TakeMessage(HLINEAPP app, LINEMESSAGE& message, LINECALLBACK& callback) {
  Provider& p = Provider::Get();
  std::lock_guard hold(p.mutex);
  auto it = p.apps.find(app);
  if (it == p.apps.end() || it->second.queue.empty()) return false;
  message = it->second.queue.front();
  it->second.queue.pop_front();
  callback = it->second.callback;
  if (AboutCall(message.dwMessageID)) return p.calls.contains(message.hDevice);
  if (message.dwMessageID == LINE_LINEDEVSTATE) return p.LineByHandle(message.hDevice) != nullptr;
  return true;
}

}  // namespace

platform::HWND MakeCallbackWindow(HLINEAPP app) {
  return platform::CreateWindow(
      "QrvlxTapiCallback", "", [app](platform::HWND hwnd, platform::UINT msg, platform::WPARAM w, platform::LPARAM l) {
        if (msg != kDeliverMessage) return platform::DefWindowProc(hwnd, msg, w, l);
        LINEMESSAGE message{};
        LINECALLBACK callback = nullptr;
        if (TakeMessage(app, message, callback) && callback != nullptr) {
          callback(message.hDevice, message.dwMessageID, message.dwCallbackInstance, message.dwParam1,
                   message.dwParam2, message.dwParam3);
        }
        return platform::LRESULT{0};
      });
}

void DestroyCallbackWindow(platform::HWND window) {
  if (window != 0) platform::DestroyWindow(window);
}

void Provider::Post(std::size_t line, std::uint32_t device, std::uint32_t message, std::uintptr_t p1,
                    std::uintptr_t p2, std::uintptr_t p3) {
  if (line >= lines.size() || lines[line].open_handle == 0) return;
  const LineDevice& l = lines[line];
  auto app = apps.find(l.app);
  if (app == apps.end()) return;
  if (device == 0) device = l.open_handle;
  app->second.queue.push_back(LINEMESSAGE{device, message, l.instance, p1, p2, p3});
  platform::PostMessage(app->second.window, kDeliverMessage, 0, 0);
}

}  // namespace tapisim

// The hidden window through which an application's messages reach its callback.
#pragma once

#include <tapi.h>

#include "platform/window/types.h"

namespace tapisim {

// Made on the thread that calls lineInitialize; its messages are delivered there.
platform::HWND MakeCallbackWindow(HLINEAPP app);
void DestroyCallbackWindow(platform::HWND window);

}  // namespace tapisim

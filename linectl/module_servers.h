// The other control classes of libqrvlx.so (the hub): each adds itself while the
// module loads, so that the module's DllRegisterServer and DllUnregisterServer
// cover it as they cover the line control.
#pragma once

#include "platform/com/guid.h"

namespace qrvlx {

struct ModuleServer {
  platform::CLSID clsid;
  const char* description;
  const char* progId;
};

// Returns true, for use in a static initialiser.
bool AddModuleServer(const ModuleServer& server);

}  // namespace qrvlx

// The line-control module: class registration with the control framework, the
// module load log lines and the COM entry points of libqrvlx.so.
#include <unistd.h>
#include <sys/syscall.h>

#include <mutex>
#include <vector>

#include "channels/line_event.h"
#include "common/log.h"
#include "linectl/module_servers.h"
#include "linectl/qrvlx_ctrl.h"
#include "platform/com/com.h"
#include "platform/control/container.h"
#include "platform/window/atoms.h"
#include "simulator/simulator.h"

namespace qrvlx {

namespace {
// Class id of the line control (fixed for this product).
constexpr platform::CLSID kClsidQrvlx{0x6A3E52C1, 0x2B77, 0x4C0E, {0x9F, 0x31, 0x5D, 0x20, 0x8A, 0x52, 0x00, 0x02}};
unsigned Thread() { return static_cast<unsigned>(syscall(SYS_gettid)); }

// The module's unload: made when the module initialises, destroyed with the
// module's other statics when the process ends (or the library is unloaded).
struct ModuleUnload {
  ModuleUnload() = default;
  ModuleUnload(const ModuleUnload&) = delete;
  ModuleUnload& operator=(const ModuleUnload&) = delete;
  ~ModuleUnload() {
    LogPrintf("Quorvl:DLLExit begins in thread 0x%X\n", Thread());
    LogPrintf("Quorvl:DLLExit ends in thread 0x%X\n", Thread());
  }
};
std::vector<ModuleServer>& ModuleServers() {
  static std::vector<ModuleServer> servers;
  return servers;
}
}  // namespace

bool AddModuleServer(const ModuleServer& server) {
  ModuleServers().push_back(server);
  return true;
}

void RegisterQrvlxControl() {
  static std::once_flag once;
  std::call_once(once, [] {
    LogPrintf("Quorvl:DLLInit begins in thread 0x%X\n", Thread());
    LogPrintf("Build %d.%d.%d %s %s\n", 5, 2, 0, __DATE__, __TIME__);
    (void)QrvlCommandMessage();
    (void)simulator::DlmCommandMessage();
    platform::Container::RegisterControlClass(kQrvlxProgID, [] { return std::make_unique<CQrvlxCtrl>(); });
    LogPrintf("Quorvl:DLLInit ends in thread 0x%X\n", Thread());
    // Made last, so it goes before what the lines above set up (the log writer and
    // the debug output it feeds).
    static ModuleUnload unload;
  });
}

}  // namespace qrvlx

namespace {
// An object of this library's own: the address of an exported function may resolve to
// another server's function of the same name when a program links several servers.
const char kModuleAnchor = 0;
}  // namespace

extern "C" {

__attribute__((visibility("default"))) platform::HRESULT DllRegisterServer() {
  const std::string module = platform::ModulePathOf(&kModuleAnchor);
  platform::HRESULT hr = platform::RegisterInprocServer(qrvlx::kClsidQrvlx, "Quorvel Telephony Control 5.2", module,
                                                        "Apartment", qrvlx::kQrvlxProgID);
  for (const qrvlx::ModuleServer& s : qrvlx::ModuleServers()) {
    if (hr != platform::S_OK) break;
    hr = platform::RegisterInprocServer(s.clsid, s.description, module, "Apartment", s.progId);
  }
  return hr;
}

__attribute__((visibility("default"))) platform::HRESULT DllUnregisterServer() {
  platform::HRESULT hr = platform::UnregisterInprocServer(qrvlx::kClsidQrvlx, qrvlx::kQrvlxProgID);
  for (const qrvlx::ModuleServer& s : qrvlx::ModuleServers()) {
    const platform::HRESULT one = platform::UnregisterInprocServer(s.clsid, s.progId);
    if (hr == platform::S_OK) hr = one;
  }
  return hr;
}

// Line controls are made by the container from their ProgID; there is no separate
// COM class factory object for them.
__attribute__((visibility("default"))) platform::HRESULT DllGetClassObject(platform::REFCLSID, platform::REFIID, void** object) {
  if (object != nullptr) *object = nullptr;
  return platform::CLASS_E_CLASSNOTAVAILABLE;
}

__attribute__((visibility("default"))) platform::HRESULT DllCanUnloadNow() {
  return qrvlx::CQrvlxCtrl::RunningInstances() == 0 ? platform::S_OK : platform::S_FALSE;
}

}  // extern "C"

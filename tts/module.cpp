// The verbsapi module: its load lines, the control class made known to containers,
// and the COM entry points of libverbsapi.so.
#include <unistd.h>
#include <sys/syscall.h>

#include "common/log.h"
#include "platform/com/com.h"
#include "platform/control/container.h"
#include "tts/verbisk_ctrl.h"

namespace verbsapi {

namespace {

// Class id of the TTS control (fixed for this product).
constexpr platform::CLSID kClsidVerbisk{0x3C9B7E21, 0x6D4A, 0x4B18, {0x8E, 0x57, 0x2A, 0xF0, 0x61, 0xC3, 0x9D, 0x15}};

// Runs when the library is loaded.
struct ModuleInit {
  ModuleInit() {
    DebugOutputf("Vrbsk:DLLInit begins in thread 0x%X\n", static_cast<unsigned>(syscall(SYS_gettid)));
    DebugOutputf("Vrbsk:Build %d.%d.%d %s %s\n", 5, 0, 2, __DATE__, __TIME__);
    platform::Container::RegisterControlClass(kVerbiskProgID, [] { return std::make_unique<CVerbiskCtrl>(); });
  }
};
}  // namespace

const ModuleInit g_module_init;

}  // namespace verbsapi

extern "C" {

__attribute__((visibility("default"))) platform::HRESULT DllRegisterServer() {
  // The address of a symbol of this library alone: an exported name such as
  // DllRegisterServer may resolve to another server's in a process that has several.
  const std::string module = platform::ModulePathOf(&verbsapi::g_module_init);
  return platform::RegisterInprocServer(verbsapi::kClsidVerbisk, "Verbisk/SAPI Control", module, "Apartment",
                                        verbsapi::kVerbiskProgID);
}

__attribute__((visibility("default"))) platform::HRESULT DllUnregisterServer() {
  return platform::UnregisterInprocServer(verbsapi::kClsidVerbisk, verbsapi::kVerbiskProgID);
}

// TTS controls are made by the container from their ProgID; there is no separate
// COM class factory object for them.
__attribute__((visibility("default"))) platform::HRESULT DllGetClassObject(platform::REFCLSID, platform::REFIID,
                                                                           void** object) {
  if (object != nullptr) *object = nullptr;
  return platform::CLASS_E_CLASSNOTAVAILABLE;
}

__attribute__((visibility("default"))) platform::HRESULT DllCanUnloadNow() {
  return verbsapi::CVerbiskCtrl::RunningInstances() == 0 ? platform::S_OK : platform::S_FALSE;
}

}  // extern "C"

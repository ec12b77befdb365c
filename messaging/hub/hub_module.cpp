// The hub's classes in the module: its fixed class ids, its registration as an
// in-process server beside the line control, and its class for containers.
#include <memory>
#include <mutex>

#include "linectl/module_servers.h"
#include "linectl/qrvlx_ctrl.h"
#include "messaging/hub/hub_ctrl.h"
#include "platform/control/container.h"

namespace qrvlx {

namespace {

// Fixed class ids of the hub control and its property page.
constexpr platform::CLSID kClsidQhub{0x6A3E52C1, 0x2B77, 0x4C0E, {0x9F, 0x31, 0x5D, 0x20, 0x8A, 0x52, 0x01, 0x92}};
constexpr platform::CLSID kClsidQhubPropPage{0x6A3E52C1, 0x2B77, 0x4C0E, {0x9F, 0x31, 0x5D, 0x20, 0x8A, 0x52, 0x01, 0x93}};

[[maybe_unused]] const bool kServersAdded =
    AddModuleServer({kClsidQhub, "Quorvel Hub Control 5.2", kHubProgID}) &&
    AddModuleServer({kClsidQhubPropPage, "Quorvel Hub Property Page 5.2", kHubPropPageProgID});

}  // namespace

void RegisterHubControl() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterQrvlxControl();
    platform::Container::RegisterControlClass(kHubProgID, [] { return std::make_unique<CQhubCtrl>(); });
  });
}

}  // namespace qrvlx

// The line control's read-only information (caller data, request id, line count,
// simulator, version, line type) and the process-wide ErrorPopup switch.
#include <cstdint>
#include <functional>
#include <mutex>

#include "channels/scchan.h"
#include "linectl/ctrl_members.h"

namespace qrvlx {

using platform::Variant;

// Read-only entries carry only a getter and no set or store hooks; RequestID and ErrorPopup are
// built separately because they need more.
void CtrlMembers::AddInformationProperties(CQrvlxCtrl& c) {
  // Writes raise 383.
  auto readOnly = [&c](platform::DISPID id, const char* name, platform::VARTYPE type, std::function<Variant()> get) {
    c.AddProperty({.dispid = id, .name = name, .type = type, .get = std::move(get)});
  };
  readOnly(dispid::kANI, "ANI", platform::VT_BSTR, [&c] {
    // ANI, DNIS and CallerName build their Variant while holding callerMutex_, so a read never
    // overlaps a writer that holds the same mutex.
    std::lock_guard lock(c.callerMutex_);
    return Variant(c.ani_);
  });
  readOnly(dispid::kDNIS, "DNIS", platform::VT_BSTR, [&c] {
    std::lock_guard lock(c.callerMutex_);
    return Variant(c.dnis_);
  });
  // Read-only for the application; the asynchronous request action stores into it.
  c.AddProperty({.dispid = dispid::kRequestID,
                 .name = "RequestID",
                 .type = platform::VT_I2,
                 .get = [&c] { return Variant(c.requestId_); },
                 .store_value = [&c](const Variant& v) { c.requestId_ = *v.ToShort(); }});
  // Reports the global channel count narrowed to 16 bits.
  readOnly(dispid::kNrPhoneLines, "NrPhoneLines", platform::VT_I2,
           [] { return Variant(static_cast<std::int16_t>(NrScChannels)); });
  readOnly(dispid::kDialetteConnected, "DialetteConnected", platform::VT_BOOL,
           [] { return Variant(DialetteConnected()); });
  // ErrorPopup reads and writes a process-wide switch, so setting it on one control changes it for
  // every control; design-time writes are stored.
  Behaviour(c, {.dispid = dispid::kErrorPopup,
                .name = "ErrorPopup",
                .type = platform::VT_BOOL,
                .get = [] { return Variant(ErrorPopupEnabled()); },
                .set = [](const Variant& v) { SetErrorPopupEnabled(*v.ToBool()); },
                .design_write = platform::DesignWrite::kStore});
  readOnly(dispid::kVersion, "Version", platform::VT_I4,
           [] { return Variant(static_cast<std::int32_t>(kQrvlxVersion)); });
  // Type comes from ReadType, which yields -1 when the control has no runtime line.
  readOnly(dispid::kType, "Type", platform::VT_I2, [&c] { return Variant(c.ReadType()); });
  readOnly(dispid::kCallerName, "CallerName", platform::VT_BSTR, [&c] {
    std::lock_guard lock(c.callerMutex_);
    return Variant(c.callerName_);
  });
}

}  // namespace qrvlx

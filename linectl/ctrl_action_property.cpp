// The Action property: the property-driven way of running an action by its code.
// The dispatcher is not built yet, so once the control has started every code
// answers 20074 (not supported) instead of succeeding without effect.
#include <cstdint>

#include "channels/line_checks.h"
#include "common/log.h"
#include "linectl/ctrl_members.h"

namespace qrvlx {

using platform::Variant;

void CtrlMembers::AddActionProperty(CQrvlxCtrl& c) {
  Behaviour(c, {.dispid = dispid::kAction,
                .name = "Action",
                .type = platform::VT_I2,
                .get = [&c] { return Variant(c.action_); },
                .set =
                    [&c](const Variant& v) {
                      if (!c.started_) return;
                      c.action_ = *v.ToShort();
                      if (c.Logging(1)) LogPrintf("@M Action=%d\n", c.action_);
                      c.CheckHangup();
                      ReportError(&c, kErrNotAssigned, "%s", kNotSupportedText);
                      c.EndMethod();
                    },
                .design_write = platform::DesignWrite::kIgnore,
                .default_value = Variant(std::int16_t{0}),
                .store_value = [&c](const Variant& v) { c.action_ = *v.ToShort(); }});
}

}  // namespace qrvlx

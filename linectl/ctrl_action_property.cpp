// The Action property: writing a code runs that action of the control's action table
// (linectl/line_actions.h) once the control has started; in design mode and before
// the start the write is ignored.
#include <cstdint>

#include "channels/line_checks.h"
#include "common/log.h"
#include "linectl/ctrl_members.h"
#include "linectl/line_actions.h"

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
                      if (RunLineAction(c, c.action_) == action::kErrAppTerminated)
                        c.RecordError(action::kErrAppTerminated, action::kAppTerminatedText);
                      c.EndMethod();
                    },
                .design_write = platform::DesignWrite::kIgnore,
                .default_value = Variant(std::int16_t{0}),
                .store_value = [&c](const Variant& v) { c.action_ = *v.ToShort(); }});
}

}  // namespace qrvlx

// The SC bus methods that assign a pooled voice channel to the line and release it.
#include "channels/dxapi.h"
#include "linectl/ctrl_members.h"
#include "linectl/method_call.h"

namespace qrvlx {

using platform::Variant;

void CtrlMembers::AddScBus(CQrvlxCtrl& c) {
  Method(c, dispid::kSC_AssignVox, "SC_AssignVox", Optional(1), [&c](std::span<Variant> a) {
    const long vox = Num(a[0], 0);
    return Long(MethodCall::Thin(c, "SC_AssignVox", [&]() -> long { return c.Api().SC_AssignVox(&c, c.Line(), vox); }));
  });
  Method(c, dispid::kSC_UnassignVox, "SC_UnassignVox", {}, [&c](std::span<Variant>) {
    return Long(MethodCall::Thin(c, "SC_UnassignVox", [&]() -> long { return c.Api().SC_UnassignVox(&c, c.Line()); }));
  });
}

}  // namespace qrvlx

// The methods whose work is not built yet. Each answers 20074 with the not-supported
// text after its first log line and opening check, so no method reports success
// without having done its work; a member leaves this table when its group is built.
#include "linectl/ctrl_members.h"
#include "linectl/method_call.h"

namespace qrvlx {

using platform::Variant;
using platform::VT_BSTR;
using platform::VT_VARIANT;

namespace {

struct NotBuilt {
  platform::DISPID id;
  const char* name;
  CtrlMembers::Params params;
};

// Arguments as the type library declares them.
const NotBuilt kNotBuilt[] = {
    // IP lines.
    {dispid::kSendUserInputIndication, "SendUserInputIndication", {VT_BSTR}},
    {dispid::kSendNonStandardCommand, "SendNonStandardCommand", {VT_BSTR}},
};

}  // namespace

void CtrlMembers::AddNotBuilt(CQrvlxCtrl& c) {
  for (const NotBuilt& m : kNotBuilt) {
    Method(c, m.id, m.name, m.params, [&c, name = m.name](std::span<Variant>) {
      MethodCall::NotBuilt(c, name);
      return Variant();
    });
  }
}

}  // namespace qrvlx

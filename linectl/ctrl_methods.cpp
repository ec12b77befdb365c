// CQrvlxCtrl's method table: every member group registers its methods by DISPID; a
// DISPID registered twice stops the control framework at registration.
#include "linectl/ctrl_members.h"
#include "linectl/voice_methods.h"

namespace qrvlx {

void CQrvlxCtrl::AddMethods() {
  CtrlMembers::AddHookAndDialling(*this);
  AddVoiceMethods(*this);
  CtrlMembers::AddSwitching(*this);
  CtrlMembers::AddParameters(*this);
  CtrlMembers::AddCallControl(*this);
  CtrlMembers::AddLineAndSystem(*this);
  CtrlMembers::AddBitsAndEvents(*this);
  CtrlMembers::AddScBus(*this);
  CtrlMembers::AddRequests(*this);
  CtrlMembers::AddIpMethods(*this);
}

}  // namespace qrvlx

// CQrvlxCtrl's property table, registered by member group (the groups' files hold
// each property's DISPID, type, default, design-mode behaviour, persistence and
// run-time write behaviour), and the reset of the properties to their defaults.
#include "linectl/ctrl_members.h"

namespace qrvlx {

using platform::PropertyInfo;

void CQrvlxCtrl::ResetProperties() {
  for (const PropertyInfo& p : properties()) {
    if (p.store_value && !p.default_value.IsEmpty()) p.store_value(p.default_value);
  }
  ani_.clear();
  dnis_.clear();
  callerName_.clear();
}

void CQrvlxCtrl::AddProperties() {
  CtrlMembers::AddFieldProperties(*this);
  CtrlMembers::AddActionProperty(*this);
  CtrlMembers::AddLineProperties(*this);
  CtrlMembers::AddInformationProperties(*this);
}

}  // namespace qrvlx

// The switching methods: connecting two lines' callers and recording both parties.
#include "channels/dxapi.h"
#include "linectl/ctrl_members.h"
#include "linectl/method_call.h"

namespace qrvlx {

using platform::Variant;

void CtrlMembers::AddSwitching(CQrvlxCtrl& c) {
  Method(c, dispid::kConnectCallers, "ConnectCallers", Optional(1), [&c](std::span<Variant> a) {
    const long line = Num(a[0], c.connectionLine_);
    MethodCall::Thin(c, "ConnectCallers",
                     [&]() -> long { return c.Api().ConnectCallers(&c, c.Line(), static_cast<int>(line)); });
    return Variant();
  });
  Method(c, dispid::kDisconnectCallers, "DisconnectCallers", {}, [&c](std::span<Variant>) {
    MethodCall::Thin(c, "DisconnectCallers",
                     [&]() -> long { return c.Api().DisconnectCallers(&c, c.Line(), c.connectionLine_); });
    return Variant();
  });
  Method(c, dispid::kRecordCallers, "RecordCallers", Optional(7), [&c](std::span<Variant> a) {
    const long status = MethodCall::Thin(c, "RecordCallers", [&]() -> long {
      return c.Api().RecordCallers(&c, c.Line(), Str(a[0]).c_str(), Str(a[1], c.fileName_).c_str(),
                                   static_cast<int>(Num(a[2], c.maxSecs_)), static_cast<int>(Num(a[3], c.maxSilence_)),
                                   static_cast<int>(Num(a[4], c.voxFileType_)), Str(a[5], c.stopTones_).c_str(),
                                   Num(a[6], 0) != 0 ? 1 : 0);
    });
    return Long(status);
  });
}

}  // namespace qrvlx

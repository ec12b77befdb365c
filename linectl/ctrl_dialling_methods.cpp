// The hook, dialling and line methods: OffHook and OnHook write LineOpen; the others
// reach the line's back end through its operation table.
#include <string>

#include "channels/dxapi.h"
#include "common/log.h"
#include "linectl/ctrl_members.h"
#include "linectl/method_call.h"

namespace qrvlx {

using platform::Variant;
using platform::VT_BSTR;

// Registers the hook, dialling and plain line methods on the control; each lambda captures the
// control by reference, so it must outlive its registered methods.
void CtrlMembers::AddHookAndDialling(CQrvlxCtrl& c) {
  // OffHook and OnHook first pass through MethodCall::RefuseAsync and then set the hook state
  // through WriteLineOpen, so they return an empty Variant rather than the back end's status.
  Method(c, dispid::kOffHook, "OffHook", {}, [&c](std::span<Variant>) {
    MethodCall::RefuseAsync(c, "OffHook");
    c.WriteLineOpen(true);
    return Variant();
  });
  Method(c, dispid::kOnHook, "OnHook", {}, [&c](std::span<Variant>) {
    MethodCall::RefuseAsync(c, "OnHook");
    c.WriteLineOpen(false);
    return Variant();
  });
  Method(c, dispid::kDial, "Dial", {VT_BSTR}, [&c](std::span<Variant> a) {
    const std::string number = Str(a[0]);
    MethodCall call(c, "Dial");
    if (call.Logging()) LogPrintf("@M     PhoneNumber:\"%s\"\n", number.c_str());
    // The phone number is logged before Begin; Done then receives the back end's Dial status, read
    // as an int.
    call.Begin();
    call.Done(c.Api().Dial(&c, c.Line(), number.c_str()), MethodCall::Returns::kInt);
    return Variant();
  });
  Method(c, dispid::kDialWithCPA, "DialWithCPA", {VT_BSTR}, [&c](std::span<Variant> a) {
    const std::string number = Str(a[0]);
    // Unlike Dial, this call is built in kSyncOnly mode.
    MethodCall call(c, "DialWithCPA", MethodCall::Mode::kSyncOnly);
    if (call.Logging()) LogPrintf("@M     PhoneNumber:\"%s\"\n", number.c_str());
    call.Begin();
    short result = 0, reason = 0;
    const Status st = c.Api().DialWithCPA(&c, c.Line(), number.c_str(), &result, &reason);
    // Result and reason are stored whatever the status, so the DialResult and DialReason
    // properties and GetCPAReason read the last attempt's values; the result is also returned as a
    // short.
    c.dialResult_ = result;
    c.dialReason_ = reason;
    if (call.Logging()) LogPrintf("@M     DialResult :%d\n", result);
    call.Done(st, MethodCall::Returns::kInt);
    return Short(result);
  });
  // Reads back the reason stored by the last DialWithCPA; no back-end call is made.
  Method(c, dispid::kGetCPAReason, "GetCPAReason", {}, [&c](std::span<Variant>) {
    c.BeginMethod();
    return Short(c.dialReason_);
  });
  struct Plain {
    platform::DISPID id;
    const char* name;
    // All four operations share the Wink_t member type, so one pointer-to-member table drives
    // them.
    DxApi::Wink_t DxApi::*operation;
  };
  for (const Plain& p : {Plain{dispid::kWink, "Wink", &DxApi::Wink}, Plain{dispid::kAbort, "Abort", &DxApi::Abort},
                         Plain{dispid::kMFEnable, "MFEnable", &DxApi::MFEnable},
                         Plain{dispid::kMFDisable, "MFDisable", &DxApi::MFDisable}}) {
    Method(c, p.id, p.name, {}, [&c, p](std::span<Variant>) {
      // p is captured by value because the initializer-list entries are destroyed after the loop,
      // while the registered lambda lives on; the operation's long result goes to Thin.
      MethodCall::Thin(c, p.name, [&]() -> long { return (c.Api().*p.operation)(&c, c.Line()); });
      return Variant();
    });
  }
}

}  // namespace qrvlx

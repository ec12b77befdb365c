// The call-control methods: hold, park, transfer, forward, conference, pickup and
// answering; the line's back end does the work or answers "not supported".
#include <string>

#include "channels/dxapi.h"
#include "common/log.h"
#include "linectl/ctrl_members.h"
#include "linectl/method_call.h"

namespace qrvlx {

using platform::Variant;
using platform::VT_BSTR;

namespace {

// loggedAs names the first log line, while name is the method's own. Only AcceptCall has them
// differ.
struct NoArgument {
  platform::DISPID id;
  const char* name;
  const char* loggedAs;  // the name of the first log line
  DxApi::Hold_t DxApi::*operation;
};
constexpr NoArgument kNoArgument[] = {
    {dispid::kHold, "Hold", "Hold", &DxApi::Hold},
    {dispid::kUnhold, "Unhold", "Unhold", &DxApi::Unhold},
    {dispid::kSwapHold, "SwapHold", "SwapHold", &DxApi::SwapHold},
    {dispid::kSecureCall, "SecureCall", "SecureCall", &DxApi::Secure},
    // The first line of this one has always been spelt so; log readers look for it.
    {dispid::kAcceptCall, "AcceptCall", "AccecptCall", &DxApi::AcceptCall},
    {dispid::kRejectCall, "RejectCall", "RejectCall", &DxApi::RejectCall},
};

// Operations that take one phone number and return only a status.
struct NumberArgument {
  platform::DISPID id;
  const char* name;
  DxApi::Unpark_t DxApi::*operation;
};
constexpr NumberArgument kNumberArgument[] = {
    {dispid::kUnpark, "Unpark", &DxApi::Unpark},
    {dispid::kBlindTransfer, "BlindTransfer", &DxApi::BlindTransfer},
    {dispid::kRedirect, "Redirect", &DxApi::Redirect},
    {dispid::kPickup, "Pickup", &DxApi::Pickup},
};

// Operations that take a number and fill a short result, which the method returns.
struct DialResultMethod {
  platform::DISPID id;
  const char* name;
  DxApi::Transfer_t DxApi::*operation;
};
constexpr DialResultMethod kDialResult[] = {
    {dispid::kTransfer, "Transfer", &DxApi::Transfer},
    {dispid::kAddToConference, "AddToConference", &DxApi::AddConference},
};

// The first log line and the number's line; the caller runs the opening check.
void LogNumber(const MethodCall& call, const std::string& number) {
  // Only the number line is written here. The opening check is the caller's Begin, which runs
  // after it.
  if (call.Logging()) LogPrintf("@M     PhoneNumber:\"%s\"\n", number.c_str());
}

}  // namespace

void CtrlMembers::AddCallControl(CQrvlxCtrl& c) {
  for (const NoArgument& m : kNoArgument) {
    Method(c, m.id, m.name, {}, [&c, m](std::span<Variant>) {
      MethodCall call(c, m.loggedAs);
      call.Begin();
      // Done is given the method's real name, whereas the MethodCall was built with loggedAs.
      call.Done((c.Api().*m.operation)(&c, c.Line()), MethodCall::Returns::kInt, m.name);
      return Variant();
    });
  }
  for (const NumberArgument& m : kNumberArgument) {
    Method(c, m.id, m.name, {VT_BSTR}, [&c, m](std::span<Variant> a) {
      // The number is converted before the MethodCall is made, so it can be logged before Begin.
      const std::string number = Str(a[0]);
      MethodCall call(c, m.name);
      LogNumber(call, number);
      call.Begin();
      call.Done((c.Api().*m.operation)(&c, c.Line(), number.c_str()), MethodCall::Returns::kInt);
      return Variant();
    });
  }
  for (const DialResultMethod& m : kDialResult) {
    Method(c, m.id, m.name, {VT_BSTR}, [&c, m](std::span<Variant> a) {
      const std::string number = Str(a[0]);
      MethodCall call(c, m.name);
      LogNumber(call, number);
      call.Begin();
      // Starts at 0, so a back end that never writes the result returns 0. The value is logged and
      // returned even when st reports failure.
      short result = 0;
      const Status st = (c.Api().*m.operation)(&c, c.Line(), number.c_str(), &result);
      if (call.Logging()) LogPrintf("@M     DialResult :%d\n", result);
      call.Done(st, MethodCall::Returns::kInt);
      return Short(result);
    });
  }
  Method(c, dispid::kPark, "Park", {VT_BSTR}, [&c](std::span<Variant> a) {
    const std::string number = Str(a[0]);
    MethodCall call(c, "Park");
    LogNumber(call, number);
    call.Begin();
    // Empty unless the back end fills it. It is returned as text whatever the status.
    std::string location;
    const Status st = c.Api().Park(&c, c.Line(), number.c_str(), &location);
    if (call.Logging()) LogPrintf("@M    ParkLocation:\"%s\"\n", location.c_str());
    call.Done(st, MethodCall::Returns::kInt);
    return Variant(location);
  });
  Method(c, dispid::kForward, "Forward", {VT_BSTR}, [&c](std::span<Variant> a) {
    const std::string number = Str(a[0]);
    MethodCall call(c, "Forward");
    LogNumber(call, number);
    call.Begin();
    // Forward also hands the back end the control's rings-before-answer value.
    call.Done(c.Api().Forward(&c, c.Line(), number.c_str(), c.ringsBeforeAnswer_), MethodCall::Returns::kInt);
    return Variant();
  });
}

}  // namespace qrvlx

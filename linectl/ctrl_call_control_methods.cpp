// The call-control methods: hold, park, transfer, forward, conference, pickup and
// answering; the line's back end does the work or answers "not supported".
#include <string>

#include "channels/dxapi.h"
#include "linectl/ctrl_members.h"
#include "linectl/method_call.h"

namespace qrvlx {

using platform::Variant;
using platform::VT_BSTR;

namespace {

struct NoArgument {
  platform::DISPID id;
  const char* name;
  DxApi::Hold_t DxApi::*operation;
};
constexpr NoArgument kNoArgument[] = {
    {dispid::kHold, "Hold", &DxApi::Hold},           {dispid::kUnhold, "Unhold", &DxApi::Unhold},
    {dispid::kSwapHold, "SwapHold", &DxApi::SwapHold}, {dispid::kSecureCall, "SecureCall", &DxApi::Secure},
    {dispid::kAcceptCall, "AcceptCall", &DxApi::AcceptCall}, {dispid::kRejectCall, "RejectCall", &DxApi::RejectCall},
};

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

}  // namespace

void CtrlMembers::AddCallControl(CQrvlxCtrl& c) {
  for (const NoArgument& m : kNoArgument) {
    Method(c, m.id, m.name, {}, [&c, m](std::span<Variant>) {
      MethodCall::Thin(c, m.name, [&]() -> long { return (c.Api().*m.operation)(&c, c.Line()); });
      return Variant();
    });
  }
  for (const NumberArgument& m : kNumberArgument) {
    Method(c, m.id, m.name, {VT_BSTR}, [&c, m](std::span<Variant> a) {
      const std::string number = Str(a[0]);
      MethodCall::Thin(c, m.name, [&]() -> long { return (c.Api().*m.operation)(&c, c.Line(), number.c_str()); });
      return Variant();
    });
  }
  Method(c, dispid::kPark, "Park", {VT_BSTR}, [&c](std::span<Variant> a) {
    const std::string number = Str(a[0]);
    std::string parked;
    MethodCall::Thin(c, "Park", [&]() -> long { return c.Api().Park(&c, c.Line(), number.c_str(), &parked); });
    return Variant(parked);
  });
  Method(c, dispid::kTransfer, "Transfer", {VT_BSTR}, [&c](std::span<Variant> a) {
    const std::string number = Str(a[0]);
    short result = 0;
    MethodCall::Thin(c, "Transfer", [&]() -> long { return c.Api().Transfer(&c, c.Line(), number.c_str(), &result); });
    return Short(result);
  });
  Method(c, dispid::kForward, "Forward", {VT_BSTR}, [&c](std::span<Variant> a) {
    const std::string number = Str(a[0]);
    MethodCall::Thin(c, "Forward",
                     [&]() -> long { return c.Api().Forward(&c, c.Line(), number.c_str(), number.empty() ? 0 : 1); });
    return Variant();
  });
  Method(c, dispid::kAddToConference, "AddToConference", {VT_BSTR}, [&c](std::span<Variant> a) {
    const std::string number = Str(a[0]);
    short result = 0;
    MethodCall::Thin(c, "AddToConference",
                     [&]() -> long { return c.Api().AddConference(&c, c.Line(), number.c_str(), &result); });
    return Short(result);
  });
}

}  // namespace qrvlx

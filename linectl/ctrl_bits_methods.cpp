// The T1/E1 signalling-bit methods, the telephony events switch and the wait for an
// asynchronous operation.
#include "channels/dxapi.h"
#include "channels/term_event.h"
#include "linectl/ctrl_members.h"
#include "linectl/method_call.h"

namespace qrvlx {

using platform::Variant;
using platform::VT_I4;

namespace {

struct OneMask {
  platform::DISPID id;
  const char* name;
  DxApi::SetBits_t DxApi::*operation;
};
constexpr OneMask kOneMask[] = {
    {dispid::kEnableBits, "EnableBits", &DxApi::EnableBits},
    {dispid::kDisableBits, "DisableBits", &DxApi::DisableBits},
    {dispid::kSetBits, "SetBits", &DxApi::SetBits},
    {dispid::kSetOnHookBits, "SetOnHookBits", &DxApi::SetOnHookBits},
    {dispid::kSetOffHookBits, "SetOffHookBits", &DxApi::SetOffHookBits},
};

struct TwoMasks {
  platform::DISPID id;
  const char* name;
  DxApi::SetHangupBits_t DxApi::*operation;
};
constexpr TwoMasks kTwoMasks[] = {
    {dispid::kSetBitTransitionEvents, "SetBitTransitionEvents", &DxApi::SetBitTransitionEvents},
    {dispid::kSetHangupBits, "SetHangupBits", &DxApi::SetHangupBits},
    {dispid::kSetRingBits, "SetRingBits", &DxApi::SetRingBits},
};

struct BitsRead {
  platform::DISPID id;
  const char* name;
  DxApi::GetTBits_t DxApi::*operation;
};
constexpr BitsRead kBitsRead[] = {
    {dispid::kGetTBits, "GetTBits", &DxApi::GetTBits},
    {dispid::kGetRBits, "GetRBits", &DxApi::GetRBits},
};

}  // namespace

void CtrlMembers::AddBitsAndEvents(CQrvlxCtrl& c) {
  for (const OneMask& m : kOneMask) {
    Method(c, m.id, m.name, {VT_I4}, [&c, m](std::span<Variant> a) {
      MethodCall::Thin(c, m.name, [&]() -> long { return (c.Api().*m.operation)(&c, c.Line(), *a[0].ToLong()); });
      return Variant();
    });
  }
  for (const TwoMasks& m : kTwoMasks) {
    Method(c, m.id, m.name, {VT_I4, VT_I4}, [&c, m](std::span<Variant> a) {
      MethodCall::Thin(c, m.name, [&]() -> long {
        return (c.Api().*m.operation)(&c, c.Line(), *a[0].ToLong(), *a[1].ToLong());
      });
      return Variant();
    });
  }
  for (const BitsRead& m : kBitsRead) {
    Method(c, m.id, m.name, {}, [&c, m](std::span<Variant>) {
      c.BeginMethod();
      const long bits = (c.Api().*m.operation)(&c, c.Line());
      c.EndMethod();
      return Long(bits);
    });
  }
  Method(c, dispid::kEnableTelephonyEvents, "EnableTelephonyEvents", {}, [&c](std::span<Variant>) {
    MethodCall::Thin(c, "EnableTelephonyEvents", [&]() -> long { return c.Api().EnableTelephonyEvents(&c, c.Line(), 1); });
    return Variant();
  });
  Method(c, dispid::kDisableTelephonyEvents, "DisableTelephonyEvents", {}, [&c](std::span<Variant>) {
    MethodCall::Thin(c, "DisableTelephonyEvents",
                     [&]() -> long { return c.Api().EnableTelephonyEvents(&c, c.Line(), 0); });
    return Variant();
  });
  Method(c, dispid::kAsyncWaitForCompletion, "AsyncWaitForCompletion", {}, [&c](std::span<Variant>) {
    if (!c.asyncMode_) {
      ReportError(&c, kErrAsyncMode,
                  "The AsyncWaitForCompletion method is only supported in Asynchronous mode. Line = %d\n", c.Line());
      c.RaiseIfPending();
    }
    MethodCall::Thin(c, "AsyncWaitForCompletion", [&]() -> long { return c.Api().AsyncWaitForCompletion(&c, c.Line()); });
    return Variant();
  });
}

}  // namespace qrvlx

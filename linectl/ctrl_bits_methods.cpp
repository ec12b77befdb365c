// The T1/E1 signalling-bit methods, the telephony events switch and the wait for an
// asynchronous operation.
#include <cstdint>

#include "channels/dxapi.h"
#include "channels/line_owner.h"
#include "channels/term_event.h"
#include "common/log.h"
#include "linectl/ctrl_members.h"
#include "linectl/method_call.h"

namespace qrvlx {

using platform::Variant;
using platform::VT_I4;

namespace {

// One table row: a method's DISPID and name, bound to a DxApi operation taking a single mask.
// Every row shares the method body built in AddBitsAndEvents.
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

// The same for operations taking an on mask and an off mask.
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

// The same for reads that take no argument and return the bits.
struct BitsRead {
  platform::DISPID id;
  const char* name;
  DxApi::GetTBits_t DxApi::*operation;
};
constexpr BitsRead kBitsRead[] = {
    {dispid::kGetTBits, "GetTBits", &DxApi::GetTBits},
    {dispid::kGetRBits, "GetRBits", &DxApi::GetRBits},
};

// A mask may hold only the four signalling bits A 0x1000, B 0x0100, C 0x0010 and
// D 0x0001.
constexpr long kSignallingBits = 0x1111;
constexpr unsigned kErrBitMask = 20118;

// True only when no bit outside 0x1111 is set. 0x1100 (A and B) passes, 0x1200 fails because
// 0x0200 lies outside, and 0 passes.
bool ValidMask(long mask) { return (mask & kSignallingBits) == mask; }

// Masks are shown as the 32-bit values they are.
unsigned long Hex(long mask) { return static_cast<std::uint32_t>(mask); }

// Reports and raises 20118 for an invalid mask, before the operation runs.
void CheckMask(CQrvlxCtrl& c, long mask, const char* which) {
  if (ValidMask(mask)) return;
  ReportError(&c, kErrBitMask, "0x%08lx is not a valid %s.", Hex(mask), which);
  // RaiseIfPending throws the recorded error, so the caller never reaches the back-end operation.
  c.RaiseIfPending();
}

}  // namespace

void CtrlMembers::AddBitsAndEvents(CQrvlxCtrl& c) {
  for (const OneMask& m : kOneMask) {
    Method(c, m.id, m.name, {VT_I4}, [&c, m](std::span<Variant> a) {
      const long mask = *a[0].ToLong();
      MethodCall call(c, m.name);
      if (call.Logging()) LogPrintf("@M     BitMask    :0x%08lx\n", Hex(mask));
      call.Begin();
      CheckMask(c, mask, "Bit Mask");
      // The operation runs through the row's member pointer on the line's back-end table. Done
      // receives its status and returns no value.
      call.Done((c.Api().*m.operation)(&c, c.Line(), mask), MethodCall::Returns::kNone);
      return Variant();
    });
  }
  for (const TwoMasks& m : kTwoMasks) {
    Method(c, m.id, m.name, {VT_I4, VT_I4}, [&c, m](std::span<Variant> a) {
      const long on = *a[0].ToLong();
      const long off = *a[1].ToLong();
      MethodCall call(c, m.name);
      if (call.Logging()) {
        LogPrintf("@M     BitMask On :0x%08lx\n", Hex(on));
        LogPrintf("@M     BitMask Off:0x%08lx\n", Hex(off));
      }
      call.Begin();
      CheckMask(c, on, "Bit On Mask");
      // Runs only if the on mask passed, because CheckMask throws. With on 0x0002 and off 0x0003,
      // only the on mask is reported.
      CheckMask(c, off, "Bit Off Mask");
      call.Done((c.Api().*m.operation)(&c, c.Line(), on, off), MethodCall::Returns::kNone);
      return Variant();
    });
  }
  for (const BitsRead& m : kBitsRead) {
    Method(c, m.id, m.name, {}, [&c, m](std::span<Variant>) {
      MethodCall call(c, m.name);
      call.Begin();
      // No Done here: the back end's return is the method's result, shown in hex. EndMethod does
      // the closing checks.
      const long bits = (c.Api().*m.operation)(&c, c.Line());
      if (call.Logging()) LogPrintf("@M Method:%s() Returns 0x%08lx\n", m.name, Hex(bits));
      c.EndMethod();
      return Long(bits);
    });
  }
  Method(c, dispid::kEnableTelephonyEvents, "EnableTelephonyEvents", {}, [&c](std::span<Variant>) {
    // Enable and Disable share one back-end operation, with the flag 1 or 0.
    MethodCall::Thin(c, "EnableTelephonyEvents", [&]() -> long { return c.Api().EnableTelephonyEvents(&c, c.Line(), 1); });
    return Variant();
  });
  Method(c, dispid::kDisableTelephonyEvents, "DisableTelephonyEvents", {}, [&c](std::span<Variant>) {
    MethodCall::Thin(c, "DisableTelephonyEvents",
                     [&]() -> long { return c.Api().EnableTelephonyEvents(&c, c.Line(), 0); });
    return Variant();
  });
  Method(c, dispid::kAsyncWaitForCompletion, "AsyncWaitForCompletion", {}, [&c](std::span<Variant>) {
    // Outside asynchronous mode the error is reported and raised before the wait is started.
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

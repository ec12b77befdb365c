// The device parameter methods: string and numeric parameters by id.
#include <string>

#include "channels/dxapi.h"
#include "linectl/ctrl_members.h"
#include "linectl/method_call.h"

namespace qrvlx {

using platform::Variant;
using platform::VT_BSTR;
using platform::VT_I4;

void CtrlMembers::AddParameters(CQrvlxCtrl& c) {
  Method(c, dispid::kGetStringParameter, "GetStringParameter", {VT_I4}, [&c](std::span<Variant> a) {
    std::string text;
    MethodCall::Thin(c, "GetStringParameter",
                     [&]() -> long { return c.Api().GetStringParameter(&c, c.Line(), *a[0].ToLong(), &text); });
    return Variant(text);
  });
  Method(c, dispid::kSetStringParameter, "SetStringParameter", {VT_I4, VT_BSTR}, [&c](std::span<Variant> a) {
    const std::string text = Str(a[1]);
    MethodCall::Thin(c, "SetStringParameter",
                     [&]() -> long { return c.Api().SetStringParameter(&c, c.Line(), *a[0].ToLong(), text.c_str()); });
    return Variant();
  });
  Method(c, dispid::kGetNumericParameter, "GetNumericParameter", {VT_I4}, [&c](std::span<Variant> a) {
    long value = 0;
    MethodCall::Thin(c, "GetNumericParameter",
                     [&]() -> long { return c.Api().GetNumericParameter(&c, c.Line(), *a[0].ToLong(), &value); });
    return Long(value);
  });
  Method(c, dispid::kSetNumericParameter, "SetNumericParameter", {VT_I4, VT_I4}, [&c](std::span<Variant> a) {
    MethodCall::Thin(c, "SetNumericParameter", [&]() -> long {
      return c.Api().SetNumericParameter(&c, c.Line(), *a[0].ToLong(), *a[1].ToLong());
    });
    return Variant();
  });
}

}  // namespace qrvlx

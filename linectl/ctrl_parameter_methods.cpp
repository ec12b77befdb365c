// The device parameter methods: string and numeric parameters by id.
#include <string>

#include "channels/dxapi.h"
#include "common/log.h"
#include "linectl/ctrl_members.h"
#include "linectl/method_call.h"

namespace qrvlx {

using platform::Variant;
using platform::VT_BSTR;
using platform::VT_I4;

namespace {

// The first log line and the id's line.
struct ParameterCall {
  // The MethodCall member is built in the initializer list, before this body runs. Its first log
  // line therefore comes out ahead of the ParameterID line, and callers still call Begin
  // themselves.
  ParameterCall(CQrvlxCtrl& c, const char* name, long id) : call(c, name) {
    if (call.Logging()) LogPrintf("@M     ParameterID:%ld\n", id);
  }
  // Left public so that each method body reaches Logging, Begin and Done through p.call.
  MethodCall call;
};

}  // namespace

void CtrlMembers::AddParameters(CQrvlxCtrl& c) {
  Method(c, dispid::kGetStringParameter, "GetStringParameter", {VT_I4}, [&c](std::span<Variant> a) {
    // The id is declared VT_I4, so its conversion is taken as present and dereferenced without a
    // fallback.
    const long id = *a[0].ToLong();
    ParameterCall p(c, "GetStringParameter", id);
    p.call.Begin();
    std::string text;
    // The value line is logged only after the back-end call, since the text is known only then.
    // The Variant returned is that same text, which stays empty if the back end wrote nothing.
    const Status st = c.Api().GetStringParameter(&c, c.Line(), id, &text);
    if (p.call.Logging()) LogPrintf("@M  ParameterValue:%s\n", text.c_str());
    p.call.Done(st, MethodCall::Returns::kInt);
    return Variant(text);
  });
  Method(c, dispid::kSetStringParameter, "SetStringParameter", {VT_I4, VT_BSTR}, [&c](std::span<Variant> a) {
    const long id = *a[0].ToLong();
    const std::string text = Str(a[1]);
    ParameterCall p(c, "SetStringParameter", id);
    // Setters log the value before Begin because it is already known from the argument; getters
    // have to log it after the call.
    if (p.call.Logging()) LogPrintf("@M  ParameterValue:%s\n", text.c_str());
    p.call.Begin();
    p.call.Done(c.Api().SetStringParameter(&c, c.Line(), id, text.c_str()), MethodCall::Returns::kInt);
    return Variant();
  });
  Method(c, dispid::kGetNumericParameter, "GetNumericParameter", {VT_I4}, [&c](std::span<Variant> a) {
    const long id = *a[0].ToLong();
    ParameterCall p(c, "GetNumericParameter", id);
    p.call.Begin();
    // Starts at 0, so a get whose back end writes nothing logs and returns 0.
    long value = 0;
    const Status st = c.Api().GetNumericParameter(&c, c.Line(), id, &value);
    if (p.call.Logging()) LogPrintf("@M  ParameterValue:%ld\n", value);
    p.call.Done(st, MethodCall::Returns::kInt);
    return Long(value);
  });
  Method(c, dispid::kSetNumericParameter, "SetNumericParameter", {VT_I4, VT_I4}, [&c](std::span<Variant> a) {
    const long id = *a[0].ToLong();
    const long value = *a[1].ToLong();
    ParameterCall p(c, "SetNumericParameter", id);
    if (p.call.Logging()) LogPrintf("@M  ParameterValue:%ld\n", value);
    p.call.Begin();
    p.call.Done(c.Api().SetNumericParameter(&c, c.Line(), id, value), MethodCall::Returns::kInt);
    return Variant();
  });
}

}  // namespace qrvlx

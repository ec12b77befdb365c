// The line control's digit methods: collect, clear, and the digit types detected.
#include "linectl/voice_members.h"

#include <string>
#include <string_view>

#include "channels/dxapi.h"
#include "channels/term_event.h"
#include "common/log.h"
#include "linectl/method_call.h"
#include "linectl/qrvlx_ctrl.h"
#include "linectl/voice_actions.h"
#include "linectl/voice_args.h"

namespace qrvlx {

using platform::Variant;

// The digit methods. Each one brackets its work with a MethodCall: logging, Begin, argument
// conversion, ArgumentsDone, the action, then Done.
struct VoiceMethods::Digits {
  static std::string GetDigits(CQrvlxCtrl& c, int maxDigits, const Variant& secs, const Variant& silence,
                               const Variant& term) {
    // GetDigits is refused in asynchronous mode.
    MethodCall call(c, "GetDigits", MethodCall::Mode::kSyncOnly);
    LogLine(call, c.phoneLine_);
    LogNumber(call, "MaxDigits  ", maxDigits);
    call.Begin();
    // MaxSilence is converted before MaxSecs because the default MaxSecs is maxDigits x
    // maxSilence.
    const int maxSilence = voice::ConvertMaxSilence(&c, silence, call.Logging());
    const int maxSecs = voice::ConvertMaxSecs(&c, secs, maxDigits, maxSilence, call.Logging());
    const std::string termTones = voice::ConvertTermTones(&c, term, call.Logging());
    call.ArgumentsDone();
    std::string digits;
    const Status st = voice::GetDigitsAction(&c, c.Line(), maxDigits, maxSecs, maxSilence, termTones, &digits);
    // If the wait was ended by the application ending, the Digits property keeps its earlier value
    // and the empty local string is returned.
    if (st != kTermAppTerminated) {
      if (call.Logging()) LogPrintf("@M     Digits     :\"%s\"\n", digits.c_str());
      c.digits_ = digits;
    }
    call.Done(st, MethodCall::Returns::kInt);
    return digits;
  }

  // One body serves three methods. When withType is false it clears the digit buffer. Otherwise
  // the name chooses the action, so any name other than "EnableDigitType" disables the type.
  static void DigitOperation(CQrvlxCtrl& c, const char* name, int digitType, bool withType) {
    MethodCall call(c, name);
    LogLine(call, c.phoneLine_);
    if (withType) LogNumber(call, "Digit Type ", digitType);
    call.Begin();
    const DxApi& api = voice::LineApi(c.Line());
    Status st = 0;
    if (!withType) st = api.ClearDigits(&c, c.Line());
    else if (std::string_view(name) == "EnableDigitType") st = api.EnableDigitType(&c, c.Line(), digitType);
    else st = api.DisableDigitType(&c, c.Line(), digitType);
    call.Done(st, MethodCall::Returns::kInt);
  }
};

void VoiceMethods::AddDigits(CQrvlxCtrl& c) {
  CQrvlxCtrl* const self = &c;
  using Group = Digits;
  // Each body captures the control's address, so the registered methods hold no ownership and rely
  // on the control outliving its method table.
  Method(c, dispid::kClearDigits, "ClearDigits", {}, [self](std::span<Variant>) {
    Group::DigitOperation(*self, "ClearDigits", 0, false);
    return Variant();
  });
  Method(c, dispid::kGetDigits, "GetDigits", {I, V, V, V}, [self](std::span<Variant> a) {
    // Short turns a MaxDigits that does not convert into 0 instead of raising an error.
    return Variant(Group::GetDigits(*self, Short(a[0]), a[1], a[2], a[3]));
  });
  Method(c, dispid::kEnableDigitType, "EnableDigitType", {I}, [self](std::span<Variant> a) {
    Group::DigitOperation(*self, "EnableDigitType", Short(a[0]), true);
    return Variant();
  });
  Method(c, dispid::kDisableDigitType, "DisableDigitType", {I}, [self](std::span<Variant> a) {
    Group::DigitOperation(*self, "DisableDigitType", Short(a[0]), true);
    return Variant();
  });
}

}  // namespace qrvlx

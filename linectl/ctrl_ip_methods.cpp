// The methods of IP lines: a user input indication and a non-standard command sent to
// the far end through the VoIP layer. Other lines answer "not supported".
#include <string>

#include "channels/dxapi.h"
#include "channels/line_checks.h"
#include "channels/scchan.h"
#include "common/log.h"
#include "dialogic/iplink_calls.h"
#include "linectl/ctrl_members.h"
#include "linectl/method_call.h"
#include "linectl/qrvlx_ctrl.h"
#include "platform/kernel/last_error.h"

namespace qrvlx {

using platform::Variant;
using platform::VT_BSTR;

namespace {

// The error these methods report when the layer refuses the text.
constexpr unsigned kErrIpSend = 20123;

struct IpSend {
  platform::DISPID id;
  const char* name;
  int (*send)(int device, const char* text);
};
constexpr IpSend kIpSends[] = {
    {dispid::kSendUserInputIndication, "SendUserInputIndication", dialogic::IpSendUserData},
    {dispid::kSendNonStandardCommand, "SendNonStandardCommand", dialogic::IpSendUserCommand},
};

Status Send(CQrvlxCtrl& c, const IpSend& m, const std::string& text) {
  const ScChan* ch = Chan(c.Line());
  if (ch == nullptr || ch->TelephonyType != kTelephonyIPLink || ch->hIPLinkDevice == 0)
    return static_cast<Status>(ReportError(&c, kErrNotAssigned, "%s", kNotSupportedText));
  if (const int error = m.send(ch->hIPLinkDevice, text.c_str()); error != 0) {
    std::string message;
    if (platform::FormatMessage(static_cast<platform::DWORD>(error), message) != platform::ERROR_SUCCESS)
      message = std::to_string(error);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    return static_cast<Status>(ReportError(&c, kErrIpSend, "Send Non-standard Command('%s') failed with error %s.",
                                           text.c_str(), message.c_str()));
  }
  return 0;
}

}  // namespace

void CtrlMembers::AddIpMethods(CQrvlxCtrl& c) {
  for (const IpSend& m : kIpSends) {
    Method(c, m.id, m.name, {VT_BSTR}, [&c, m](std::span<Variant> a) {
      const std::string text = Str(a[0]);
      MethodCall call(c, m.name);
      if (call.Logging()) LogPrintf("@M     UserCommand  :\"%s\"\n", text.c_str());
      call.Begin();
      call.Done(Send(c, m, text), MethodCall::Returns::kInt);
      return Variant();
    });
  }
}

}  // namespace qrvlx

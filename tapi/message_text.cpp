// The one log line written for each TAPI message at the owner's Log level 2.
#include <cstdarg>
#include <cstdio>

#include "tapi/callback.h"
#include "tapi/names.h"
#include "tapi/state.h"

namespace qrvlx::tapi {

namespace {

// The format attribute lets the compiler check each call's arguments against its printf-style
// format string.
std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
  // vsnprintf always ends the text with a null within 256 bytes, so longer output is cut to 255
  // characters.
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// Raw hex parameters, with a leading blank, for message types that have no decoder.
std::string Params(std::uintptr_t p1, std::uintptr_t p2, std::uintptr_t p3) {
  return Printf(" Param1=0x%lx Param2=0x%lx Param3=0x%lx", static_cast<unsigned long>(p1),
                static_cast<unsigned long>(p2), static_cast<unsigned long>(p3));
}

// Narrows the parameter to 32 bits before looking up its name.
std::string Name(ConstantKind kind, std::uintptr_t value) {
  return ConstantName(kind, static_cast<std::uint32_t>(value));
}

// Starts with the mask text of p1. For four exact states it then adds the meaning of p2. Because
// the switch compares p1 exactly, a p1 with more than one bit set gets no p2 text. A p3 of 0 adds
// nothing, the two privilege values are named, and any other value is shown in hex.
std::string CallStateText(std::uintptr_t p1, std::uintptr_t p2, std::uintptr_t p3) {
  std::string text = " ";
  text += CallStateMaskText(static_cast<std::uint32_t>(p1));
  text += ' ';
  switch (p1) {
    case LINECALLSTATE_DIALTONE: text += "Dial tone mode=" + Name(ConstantKind::kDialToneMode, p2); break;
    case LINECALLSTATE_BUSY: text += "Busy mode=" + Name(ConstantKind::kBusyMode, p2); break;
    case LINECALLSTATE_SPECIALINFO: text += "Special info=" + Name(ConstantKind::kSpecialInfo, p2); break;
    case LINECALLSTATE_DISCONNECTED: text += "Disconnect mode=" + Name(ConstantKind::kDisconnectMode, p2); break;
    default: break;
  }
  if (p3 == LINECALLPRIVILEGE_MONITOR)
    text += " Privilege change to MONITOR";
  else if (p3 == LINECALLPRIVILEGE_OWNER)
    text += " Privilege change to OWNER";
  else if (p3 != 0)
    text += Printf(" Unknown Param3=0x%lx", static_cast<unsigned long>(p3));
  return text;
}

// Each message type gets its own text. Types with no decoder show their three parameters raw, and
// unknown types also show their number.
std::string MessageText(std::uint32_t msg, std::uintptr_t p1, std::uintptr_t p2, std::uintptr_t p3) {
  switch (msg) {
    case LINE_ADDRESSSTATE: return "Address->" + Name(ConstantKind::kAddressState, p2);
    case LINE_CALLINFO: return "Info=" + Name(ConstantKind::kCallInfoState, p1);
    case LINE_CALLSTATE: return CallStateText(p1, p2, p3);
    case LINE_CLOSE: return "CLOSE";
    case LINE_DEVSPECIFIC: return "DEVSPECIFIC" + Params(p1, p2, p3);
    case LINE_DEVSPECIFICFEATURE: return "DEVSPECIFICFEATURE" + Params(p1, p2, p3);
    case PHONE_CLOSE: return "PHONE_CLOSE" + Params(p1, p2, p3);
    case PHONE_DEVSPECIFIC: return "PHONE_DEVSPECIFIC" + Params(p1, p2, p3);
    case PHONE_REPLY: return "PHONE_REPLY" + Params(p1, p2, p3);
    case PHONE_STATE: return "PHONE_STATE" + Params(p1, p2, p3);
    case LINE_CREATE: return "CREATE" + Params(p1, p2, p3);
    case PHONE_CREATE: return "PHONE_CREATE" + Params(p1, p2, p3);
    case LINE_GATHERDIGITS: return "GATHERDIGITS Term=" + Name(ConstantKind::kGatherTerm, p1);
    case LINE_GENERATE: return "GENERATE Term=" + Name(ConstantKind::kGenerateTerm, p1);
    // Ring messages also carry the ring mode in p2 and the ring count in p3, and both are printed
    // in decimal.
    case LINE_LINEDEVSTATE: {
      std::string text = "LINEDEVSTATE State=" + Name(ConstantKind::kDeviceState, p1);
      if (p1 == LINEDEVSTATE_RINGING)
        text += Printf(" RingMode=%ld NrRings=%ld", static_cast<long>(p2), static_cast<long>(p3));
      return text;
    }
    case LINE_MONITORDIGITS:
      // The low byte of p1 is printed as the digit character, and p2 names the digit mode.
      return Printf(" Got %s Digit=%c", Name(ConstantKind::kDigitMode, p2).c_str(), static_cast<char>(p1 & 0xFF));
    case LINE_MONITORMEDIA: return "MONITORMEDIA Media mode=" + Name(ConstantKind::kMediaMode, p1);
    case LINE_MONITORTONE: return Printf("MONITORTONE dwAppSpecific=0x%lx", static_cast<unsigned long>(p1));
    case LINE_REPLY:
      // The request id from p1 is printed with the error name for p2, so a p2 of 0 prints "OK".
      return Printf("REPLY Id=0x%lx Error=%s", static_cast<unsigned long>(p1),
                    TapiErrorName(static_cast<std::int32_t>(p2)).c_str());
    case LINE_REQUEST: return "REQUEST Request mode=" + Name(ConstantKind::kRequestMode, p1);
    case PHONE_BUTTON:
      return Printf("PHONE_BUTTON State=0x%lx", static_cast<unsigned long>(p3)) + "PHONE_CLOSE" + Params(p1, p2, p3);
    default: break;
  }
  return Printf("Unknown msg=0x%lx", static_cast<unsigned long>(msg)) + Params(p1, p2, p3);
}

}  // namespace

std::string MessageLogLine(std::uint32_t hDevice, std::uint32_t dwMsg, std::uintptr_t instance,
                           std::uintptr_t param1, std::uintptr_t param2, std::uintptr_t param3) {
  const TapiState& t = Tapi();
  std::string line;
  // The prefix marks messages for handles that are neither the current call nor the open line. For
  // example, hDevice 0x5 with CurrhCall 0x3 and hLine 0x1 starts the line with "[hDev=0x5] ".
  if (hDevice != t.CurrhCall && hDevice != t.hLine) line = Printf("[hDev=0x%lx] ", static_cast<unsigned long>(hDevice));
  // The instance is the device number that Open passes to lineOpen, so the channel shown is device
  // + 1; device 0 prints "Chan  1".
  line += Printf("Chan %2ld(hDev=0x%x ", static_cast<long>(instance) + 1, static_cast<unsigned>(hDevice));
  line += MessageText(dwMsg, param1, param2, param3);
  return line;
}

}  // namespace qrvlx::tapi

// Names of the TAPI 2 constants the log prints, one table of bits per kind.
#include <array>
#include <cstdio>
#include <span>
#include <string_view>

#include "tapi/names.h"

namespace qrvlx::tapi {

namespace {

// Pairs one bit value with its printed name. Tables list single bits in ascending order, so mask
// text prints names lowest bit first.
struct Named {
  std::uint32_t value;
  std::string_view name;
};

// One bit per state, which lets SeenStates masks be decoded with this table.
constexpr Named kCallStates[] = {
    {0x1, "IDLE"},           {0x2, "OFFERING"},        {0x4, "ACCEPTED"},          {0x8, "DIALTONE"},
    {0x10, "DIALING"},       {0x20, "RINGBACK"},       {0x40, "BUSY"},             {0x80, "SPECIALINFO"},
    {0x100, "CONNECTED"},    {0x200, "PROCEEDING"},    {0x400, "ONHOLD"},          {0x800, "CONFERENCED"},
    {0x1000, "ONHOLDPENDCONF"}, {0x2000, "ONHOLDPENDTRANSFER"}, {0x4000, "DISCONNECTED"}, {0x8000, "UNKNOWN"},
};
constexpr Named kCallInfoStates[] = {
    {0x1, "OTHER"},           {0x2, "DEVSPECIFIC"},     {0x4, "BEARERMODE"},       {0x8, "RATE"},
    {0x10, "MEDIAMODE"},      {0x20, "APPSPECIFIC"},    {0x40, "CALLID"},          {0x80, "RELATEDCALLID"},
    {0x100, "ORIGIN"},        {0x200, "REASON"},        {0x400, "COMPLETIONID"},   {0x800, "NUMOWNERINCR"},
    {0x1000, "NUMOWNERDECR"}, {0x2000, "NUMMONITORS"},  {0x4000, "TRUNK"},         {0x8000, "CALLERID"},
    {0x10000, "CALLEDID"},    {0x20000, "CONNECTEDID"}, {0x40000, "REDIRECTIONID"}, {0x80000, "REDIRECTINGID"},
    {0x100000, "DISPLAY"},    {0x200000, "USERUSERINFO"}, {0x400000, "HIGHLEVELCOMP"}, {0x800000, "LOWLEVELCOMP"},
    {0x1000000, "CHARGINGINFO"}, {0x2000000, "TERMINAL"}, {0x4000000, "DIALPARAMS"}, {0x8000000, "MONITORMODES"},
};
// Address state bits stop at CAPSCHANGE; higher bits print as hex.
constexpr Named kAddressStates[] = {
    {0x1, "OTHER"},      {0x2, "DEVSPECIFIC"}, {0x4, "INUSEZERO"}, {0x8, "INUSESINGLE"}, {0x10, "INUSEMANY"},
    {0x20, "NUMCALLS"},  {0x40, "FORWARD"},    {0x80, "TERMINALS"}, {0x100, "CAPSCHANGE"},
};
constexpr Named kBusyModes[] = {{0x1, "STATION"}, {0x2, "TRUNK"}, {0x4, "UNKNOWN"}, {0x8, "UNAVAIL"}};
constexpr Named kDialToneModes[] = {{0x1, "NORMAL"},   {0x2, "SPECIAL"},  {0x4, "INTERNAL"},
                                    {0x8, "EXTERNAL"}, {0x10, "UNKNOWN"}, {0x20, "UNAVAIL"}};
constexpr Named kSpecialInfos[] = {
    {0x1, "NOCIRCUIT"}, {0x2, "CUSTIRREG"}, {0x4, "REORDER"}, {0x8, "UNKNOWN"}, {0x10, "UNAVAIL"}};
// Disconnect modes, from NORMAL to NODIALTONE.
constexpr Named kDisconnectModes[] = {
    {0x1, "NORMAL"},        {0x2, "UNKNOWN"},      {0x4, "REJECT"},       {0x8, "PICKUP"},
    {0x10, "FORWARDED"},    {0x20, "BUSY"},        {0x40, "NOANSWER"},    {0x80, "BADADDRESS"},
    {0x100, "UNREACHABLE"}, {0x200, "CONGESTION"}, {0x400, "INCOMPATIBLE"}, {0x800, "UNAVAIL"},
    {0x1000, "NODIALTONE"},
};
// Reasons a digit gather ended.
constexpr Named kGatherTerms[] = {
    {0x1, "BUFFERFULL"}, {0x2, "TERMDIGIT"}, {0x4, "FIRSTTIMEOUT"}, {0x8, "INTERTIMEOUT"}, {0x10, "CANCEL"}};
// Reasons a digit or tone generation ended.
constexpr Named kGenerateTerms[] = {{0x1, "DONE"}, {0x2, "CANCEL"}};
constexpr Named kDeviceStates[] = {
    {0x1, "OTHER"},          {0x2, "RINGING"},         {0x4, "CONNECTED"},       {0x8, "DISCONNECTED"},
    {0x10, "MSGWAITON"},     {0x20, "MSGWAITOFF"},     {0x40, "INSERVICE"},      {0x80, "OUTOFSERVICE"},
    {0x100, "MAINTENANCE"},  {0x200, "OPEN"},          {0x400, "CLOSE"},         {0x800, "NUMCALLS"},
    {0x1000, "NUMCOMPLETIONS"}, {0x2000, "TERMINALS"}, {0x4000, "ROAMMODE"},     {0x8000, "BATTERY"},
    {0x10000, "SIGNAL"},     {0x20000, "DEVSPECIFIC"}, {0x40000, "REINIT"},      {0x80000, "LOCK"},
    {0x100000, "CAPSCHANGE"}, {0x200000, "CONFIGCHANGE"}, {0x400000, "TRANSLATECHANGE"},
    {0x800000, "COMPLCANCEL"}, {0x1000000, "REMOVED"},
};
constexpr Named kDigitModes[] = {{0x1, "PULSE"}, {0x2, "DTMF"}, {0x4, "DTMFEND"}};
// The table starts at 0x2, so a media mode of 0x1 prints as hex and is left out of MediaModeNames.
constexpr Named kMediaModes[] = {
    {0x2, "UNKNOWN"},      {0x4, "INTERACTIVEVOICE"}, {0x8, "AUTOMATEDVOICE"}, {0x10, "DATAMODEM"},
    {0x20, "G3FAX"},       {0x40, "TDD"},             {0x80, "G4FAX"},         {0x100, "DIGITALDATA"},
    {0x200, "TELETEX"},    {0x400, "VIDEOTEX"},       {0x800, "TELEX"},        {0x1000, "MIXED"},
    {0x2000, "ADSI"},      {0x4000, "VOICEVIEW"},
};
constexpr Named kRequestModes[] = {{0x1, "MAKECALL"}, {0x2, "MEDIACALL"}, {0x4, "DROP"}};

// Maps each kind to its table. A value outside the enum gets an empty span, so ConstantName falls
// back to hex.
std::span<const Named> TableOf(ConstantKind kind) {
  switch (kind) {
    case ConstantKind::kCallState: return kCallStates;
    case ConstantKind::kCallInfoState: return kCallInfoStates;
    case ConstantKind::kAddressState: return kAddressStates;
    case ConstantKind::kBusyMode: return kBusyModes;
    case ConstantKind::kDialToneMode: return kDialToneModes;
    case ConstantKind::kSpecialInfo: return kSpecialInfos;
    case ConstantKind::kDisconnectMode: return kDisconnectModes;
    case ConstantKind::kGatherTerm: return kGatherTerms;
    case ConstantKind::kGenerateTerm: return kGenerateTerms;
    case ConstantKind::kDeviceState: return kDeviceStates;
    case ConstantKind::kDigitMode: return kDigitModes;
    case ConstantKind::kMediaMode: return kMediaModes;
    case ConstantKind::kRequestMode: return kRequestModes;
  }
  return {};
}

std::string Hex(std::uint32_t value) {
  // 24 characters hold "0x", up to 16 hex digits and the NUL.
  char text[24];
  std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(value));
  return text;
}

}  // namespace

// Only exact matches are named. A combined value such as 0x3 among call states has no entry and
// comes back as "0x3".
std::string ConstantName(ConstantKind kind, std::uint32_t value) {
  for (const Named& n : TableOf(kind))
    if (n.value == value) return std::string(n.name);
  return Hex(value);
}

// Each set bit that has a name is appended with a trailing space: 0x101 gives "0x101 = IDLE
// CONNECTED ". Bits above 0x8000 show only in the hex part.
std::string CallStateMaskText(std::uint32_t mask) {
  std::string text = Hex(mask) + " = ";
  for (const Named& n : kCallStates) {
    if ((mask & n.value) == 0) continue;
    text += n.name;
    text += ' ';
  }
  return text;
}

// Joins names with " + ": 0x14 gives "INTERACTIVEVOICE + DATAMODEM". A mask with no named bit
// gives an empty string.
std::string MediaModeNames(std::uint32_t mask) {
  std::string text;
  for (const Named& n : kMediaModes) {
    if ((mask & n.value) == 0) continue;
    if (!text.empty()) text += " + ";
    text += n.name;
  }
  return text;
}

}  // namespace qrvlx::tapi

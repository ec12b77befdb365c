// TapiErrorName: the TAPI 2 error names, without their "LINEERR_" prefix.
#include <array>
#include <cstdio>
#include <string_view>

#include "tapi/names.h"

namespace qrvlx::tapi {

namespace {

// Index = value - 0x80000001; an empty entry is a number TAPI 2 leaves unused.
constexpr std::array<std::string_view, 0x56> kErrorNames = {
    "ALLOCATED",            "BADDEVICEID",         "BEARERMODEUNAVAIL",   "",
    "CALLUNAVAIL",          "COMPLETIONOVERRUN",   "CONFERENCEFULL",      "DIALBILLING",
    "DIALDIALTONE",         "DIALPROMPT",          "DIALQUIET",           "INCOMPATIBLEAPIVERSION",
    "INCOMPATIBLEEXTVERSION", "INIFILECORRUPT",    "INUSE",               "INVALADDRESS",
    "INVALADDRESSID",       "INVALADDRESSMODE",    "INVALADDRESSSTATE",   "INVALAPPHANDLE",
    "INVALAPPNAME",         "INVALBEARERMODE",     "INVALCALLCOMPLMODE",  "INVALCALLHANDLE",
    "INVALCALLPARAMS",      "INVALCALLPRIVILEGE",  "INVALCALLSELECT",     "INVALCALLSTATE",
    "INVALCALLSTATELIST",   "INVALCARD",           "INVALCOMPLETIONID",   "INVALCONFCALLHANDLE",
    "INVALCONSULTCALLHANDLE", "INVALCOUNTRYCODE",  "INVALDEVICECLASS",    "INVALDEVICEHANDLE",
    "INVALDIALPARAMS",      "INVALDIGITLIST",      "INVALDIGITMODE",      "INVALDIGITS",
    "INVALEXTVERSION",      "INVALGROUPID",        "INVALLINEHANDLE",     "INVALLINESTATE",
    "INVALLOCATION",        "INVALMEDIALIST",      "INVALMEDIAMODE",      "INVALMESSAGEID",
    "",                     "INVALPARAM",          "INVALPARKID",         "INVALPARKMODE",
    "INVALPOINTER",         "INVALPRIVSELECT",     "INVALRATE",           "INVALREQUESTMODE",
    "INVALTERMINALID",      "INVALTERMINALMODE",   "INVALTIMEOUT",        "INVALTONE",
    "INVALTONELIST",        "INVALTONEMODE",       "INVALTRANSFERMODE",   "LINEMAPPERFAILED",
    "NOCONFERENCE",         "NODEVICE",            "NODRIVER",            "NOMEM",
    "NOREQUEST",            "NOTOWNER",            "NOTREGISTERED",       "OPERATIONFAILED",
    "OPERATIONUNAVAIL",     "RATEUNAVAIL",         "RESOURCEUNAVAIL",     "REQUESTOVERRUN",
    "STRUCTURETOOSMALL",    "TARGETNOTFOUND",      "TARGETSELF",          "UNINITIALIZED",
    "USERUSERINFOTOOBIG",   "REINIT",              "ADDRESSBLOCKED",      "BILLINGREJECTED",
    "INVALFEATURE",         "NOMULTIPLEINSTANCE",
};
// These checks pin the table to its numbering: 0x8000002F sits at index 0x2E, and 0x80000049 sits
// at index 0x48.
static_assert(kErrorNames[0x2F - 1] == "INVALMEDIAMODE");
static_assert(kErrorNames[0x49 - 1] == "OPERATIONUNAVAIL");

}  // namespace

std::string TapiErrorName(long result) {
  char text[40];
  // A positive result is a request id from an asynchronous call, not an error.
  if (result > 0) {
    std::snprintf(text, sizeof text, "OK, ID=%ld", result);
    return text;
  }
  if (result == 0) return "OK";
  const auto value = static_cast<std::uint32_t>(result);
  // The index is the value's distance from the first error code: 0x80000007 gives index 6, which
  // is "CONFERENCEFULL".
  const std::uint32_t index = value - 0x80000001u;
  // Values below 0x80000001, such as -1 (0xFFFFFFFF), and indices past the table or at an empty
  // entry fall through to hex.
  if (value >= 0x80000001u && index < kErrorNames.size() && !kErrorNames[index].empty())
    return std::string(kErrorNames[index]);
  // An unnamed error prints as its number: 0x80000004 gives "LINERR_0x80000004".
  std::snprintf(text, sizeof text, "LINERR_0x%lx", static_cast<unsigned long>(value));
  return text;
}

}  // namespace qrvlx::tapi

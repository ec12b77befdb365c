// The five operation tables: fillers, the channel layer's generic operations and
// the operations the back ends provide; installing a table in a line's record.
#include "channels/dxapi.h"

#include <array>
#include <cstring>
#include <type_traits>

#include "channels/async_slot.h"
#include "channels/line_checks.h"
#include "channels/line_owner.h"
#include "channels/record_ops.h"
#include "channels/scchan.h"
#include "channels/term_event.h"
#include "common/log.h"

namespace qrvlx {

// Both error fillers report the same number, 20074, and differ only in their text. Whatever
// ReportError returns is narrowed to the 16-bit Status.
Status NotAssignedError(LineOwner* control, int /*line*/) {
  return static_cast<Status>(ReportError(control, kErrNotAssigned, "%s", kNotAssignedText));
}

Status NotSupportedError(LineOwner* control, int /*line*/) {
  return static_cast<Status>(ReportError(control, kErrNotAssigned, "%s", kNotSupportedText));
}

// This filler reports success, so a caller carries on as if the operation had run.
Status NotSimulated(LineOwner* /*control*/, int /*line*/) {
  LogPuts(kNotSimulatedText);
  return 0;
}

namespace {

enum class Fill : std::uint8_t {
  kImplemented,  // the back end's own operation; "not supported" until it is provided
  kNotAssigned,
  kNotSupported,
  kNotSimulated,
  kNothing,  // does nothing, returns 0
};

// An operation's status turned into its result type: pointers become null.
template <class R>
R As(Status status) {
  // A void operation discards the status, and a pointer operation returns null whatever the
  // status. Every other result type gets the status converted: 20074 as int or long stays 20074.
  if constexpr (std::is_void_v<R>) {
    (void)status;
  } else if constexpr (std::is_pointer_v<R>) {
    (void)status;
    return nullptr;
  } else {
    return static_cast<R>(status);
  }
}

template <class F>
struct Filler;
// The specialisation takes its result and extra argument types from an operation's pointer type.
// Each signature in the table therefore gets its own four fillers, and these ignore the extra
// arguments.
template <class R, class... A>
struct Filler<R (*)(LineOwner*, int, A...)> {
  static R NotAssigned(LineOwner* c, int line, A...) { return As<R>(NotAssignedError(c, line)); }
  static R NotSupported(LineOwner* c, int line, A...) { return As<R>(NotSupportedError(c, line)); }
  static R NotSimulated(LineOwner* c, int line, A...) { return As<R>(qrvlx::NotSimulated(c, line)); }
  static R Nothing(LineOwner*, int, A...) { return As<R>(0); }
  static R (*Of(Fill fill))(LineOwner*, int, A...) {
    switch (fill) {
      case Fill::kNotAssigned: return &NotAssigned;
      case Fill::kNotSimulated: return &NotSimulated;
      case Fill::kNothing: return &Nothing;
      // An implemented slot also starts as "not supported". Only AddGenericOperations or
      // ProvideOperations replace it.
      case Fill::kImplemented:
      case Fill::kNotSupported: break;
    }
    return &NotSupported;
  }
};

constexpr bool In(int n, int first, int last) { return n >= first && n <= last; }

// The filler table: what each table implements and which filler holds the rest.
Fill FillOf(std::string_view table, int n) {
  if (table == kTapiApiName) {
    // Examples for TAPI: 45 (ConnectCallers) is in none of these ranges, so it is not supported.
    // 84 (SC_UnassignVox) is not assigned.
    if (In(n, 1, 13) || In(n, 16, 44) || In(n, 47, 62) || In(n, 65, 68)) return Fill::kImplemented;
    if (In(n, 83, 85)) return Fill::kNotAssigned;
    return Fill::kNotSupported;
  }
  if (table == kWin32ApiName) {
    // For Win32, 57 (AcceptCall) and 58 are marked implemented. They stay "not supported" until a
    // back end provides them.
    if (In(n, 47, 56) || n == 59 || n == 60) return Fill::kNotSupported;
    return Fill::kImplemented;
  }
  if (table == kIPLinkApiName) {
    if (n == 9 || In(n, 47, 57) || n == 59 || n == 60 || In(n, 69, 78)) return Fill::kNotSupported;
    return Fill::kImplemented;
  }
  if (table == kWaveApiName) {
    if (In(n, 1, 13) || In(n, 16, 44) || In(n, 65, 78)) return Fill::kImplemented;
    if (n == 14 || n == 15) return Fill::kNotSupported;
    // Wave marks 45–64 and 79–85 as not simulated. These log a line and return 0.
    return Fill::kNotSimulated;
  }
  // "Undefined": Poll and IsHangupErrorPending do nothing; 28, 61 and 62 are the
  // Dialogic ones (61 and 62 are provided by the Dialogic back end).
  if (n == 1 || n == 23) return Fill::kNothing;
  // Only 28 of the "Undefined" table is marked implemented, so ClearAbortPending receives the
  // generic record operation.
  if (n == 28) return Fill::kImplemented;
  // Here 61 and 62 get the not-assigned filler, which they keep until a back end provides them.
  if (n == 61 || n == 62) return Fill::kNotAssigned;
  return Fill::kNotAssigned;
}

// The generic operations of the channel layer, put into every slot a table
// implements. Tables differ only in IsLineAssigned, GetHandle and the async pair.
void AddGenericOperations(DxApi& api, std::string_view table) {
  // A generic operation replaces only a slot that FillOf marks implemented. For "Undefined", 23
  // stays the do-nothing filler and 40 stays not assigned.
  auto set = [&](int n, auto& slot, auto op) {
    if (FillOf(table, n) == Fill::kImplemented) slot = op;
  };
  set(20, api.IsHangupDetected, &RecIsHangupDetected);
  set(21, api.PlayReachedEnd, &RecPlayReachedEnd);
  set(22, api.PlayStoppedByDigit, &RecPlayStoppedByDigit);
  set(23, api.IsHangupErrorPending, &RecIsHangupErrorPending);
  set(24, api.TakeAbortPending, &RecTakeAbortPending);
  set(27, api.GetDigitBuffer, &RecGetDigitBuffer);
  set(28, api.ClearAbortPending, &RecClearAbortPending);
  set(29, api.ClearHangupErrorPending, &RecClearHangupErrorPending);
  set(30, api.ClearHangup, &RecClearHangup);
  set(33, api.GetOwner, &RecGetOwner);
  set(34, api.GetPhraseBuffer, &RecGetPhraseBuffer);
  set(35, api.GetPhraseAuxBuffer, &RecGetPhraseAuxBuffer);
  set(38, api.EnableAudioEvents, &RecEnableAudioEvents);
  set(39, api.SetRingsBeforeAnswer, &RecSetRingsBeforeAnswer);
  set(40, api.PollTermEvent, &PollTermEvent);
  set(41, api.PrepareTermEvent, &PrepareTermEvent);
  set(65, api.GetHookState, &RecGetHookState);
  set(67, api.ReadAsyncMessage, &ReadAsyncMessage);
  set(79, api.EnableTelephonyEvents, &RecEnableTelephonyEvents);
  // These four are set without consulting FillOf, and the tables listed mark them implemented
  // anyway. "Undefined" gets none of them, so its IsLineAssigned reports not assigned.
  if (table == kWin32ApiName || table == kIPLinkApiName) {
    api.IsLineAssigned = &DxIsLineAssigned;
    api.GetHandle = &DxGetHandle;
    api.SetAsyncMode = &DxSetAsyncMode;
    api.AsyncWaitForCompletion = &DxAsyncWaitForCompletion;
  } else if (table == kWaveApiName) {
    api.IsLineAssigned = &WaveIsLineAssigned;
  } else if (table == kTapiApiName) {
    api.IsLineAssigned = &TapiIsLineAssigned;
  }
}

DxApi BaseTable(const char* name) {
  DxApi api;
  api.Name = name;
  const std::string_view table = name;
// The macro expands to one assignment per operation, each choosing the filler that matches that
// operation's signature.
#define QRVLX_FILL(n, op, ...) api.op = Filler<DxApi::op##_t>::Of(FillOf(table, n));
  QRVLX_DXAPI_OPERATIONS(QRVLX_FILL)
#undef QRVLX_FILL
  AddGenericOperations(api, table);
  return api;
}

// The order here fixes each table's index. Index 0, "Undefined", is the fallback.
constexpr std::array<const char*, 5> kNames = {kUndefinedApiName, kWin32ApiName, kTapiApiName,
                                               kIPLinkApiName, kWaveApiName};

std::array<DxApi, 5>& Tables() {
  // The five tables are built once, on the first call. Every later lookup and overlay works on
  // these same objects.
  static std::array<DxApi, 5> tables = [] {
    std::array<DxApi, 5> t;
    for (std::size_t i = 0; i < kNames.size(); ++i) t[i] = BaseTable(kNames[i]);
    return t;
  }();
  return tables;
}

std::size_t IndexOf(const char* name) {
  if (name != nullptr) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
      if (std::strcmp(name, kNames[i]) == 0) return i;
    }
  }
  // A null or unknown name gives index 0, so it maps to "Undefined".
  return 0;
}

}  // namespace

const DxApi& GetDxApiTable(const char* name) { return Tables()[IndexOf(name)]; }

void ProvideOperations(const DxApi& operations) {
  // An operations table with an unknown or null Name is laid over the "Undefined" table.
  DxApi& table = Tables()[IndexOf(operations.Name)];
#define QRVLX_PROVIDE(n, op, ...) \
  if (operations.op != nullptr) table.op = operations.op;
  QRVLX_DXAPI_OPERATIONS(QRVLX_PROVIDE)
#undef QRVLX_PROVIDE
}

void ResetDxApiTables() {
  // This rebuilds each table from scratch, which drops every provided operation. Copies already
  // held in line records are left as they are.
  for (std::size_t i = 0; i < kNames.size(); ++i) Tables()[i] = BaseTable(kNames[i]);
}

void SetDxApi(const DxApi& table, int line) {
  LogPrintf("Quorvl:SetDxApi(%s)\n", table.Name);
  ScChan* chan = Chan(line);
  if (chan == nullptr) return;
  chan->DxApi = table;
  // A null Name counts as unknown: the type becomes undefined and UseOsFiles is 1.
  const std::string_view name = table.Name != nullptr ? table.Name : "";
  if (name == kTapiApiName) {
    chan->TelephonyType = kTelephonyTapi;
    chan->UseOsFiles = 1;
  } else if (name == kWin32ApiName) {
    chan->TelephonyType = kTelephonyWin32;
    chan->UseOsFiles = 0;
  } else if (name == kWaveApiName) {
    chan->TelephonyType = kTelephonyWave;
    chan->UseOsFiles = 1;
  } else if (name == kIPLinkApiName) {
    chan->TelephonyType = kTelephonyIPLink;
    chan->UseOsFiles = 0;
  } else {
    chan->TelephonyType = kTelephonyUndefined;
    chan->UseOsFiles = 1;
  }
}

void SetDxApi(const char* name, int line) { SetDxApi(GetDxApiTable(name), line); }

bool SetTelephonyType(int code, LineOwner* /*control*/, int line) {
  // The array is indexed by code + 1. Code -1 selects "Undefined", and code 2 (ISDN) installs the
  // "Win32" table.
  static constexpr std::array<const char*, 5> kByCode = {kUndefinedApiName, kWin32ApiName,
                                                         kTapiApiName, kWin32ApiName,
                                                         kIPLinkApiName};
  ScChan* chan = Chan(line);
  const bool known = code >= -1 && code <= 3;
  // A missing record counts as a known current code. A line already on Wave (4) rejects every
  // change.
  const bool current_known = chan == nullptr || (chan->TelephonyType >= -1 && chan->TelephonyType <= 3);
  if (!known || !current_known) {
    LogPuts("Unknown Telephony Type Encountered!\n");
    return false;
  }
  SetDxApi(kByCode[static_cast<std::size_t>(code + 1)], line);
  // SetDxApi has just set the type from the table's name, so this restores the caller's code. For
  // code 2 the line keeps type 2, not Win32's 0. With no record, nothing is installed, yet the
  // call returns true.
  if (chan != nullptr) chan->TelephonyType = code;
  return true;
}

}  // namespace qrvlx

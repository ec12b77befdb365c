// The TAPI interface as the back end sees it: the runtime's header, and wrappers with
// the TAPI functions' own names that bind "TAPI32.DLL" one function at a time.
//
// The library is loaded by name at the first call of any function; each function is
// looked up at its own first call and its address kept. A library that will not load,
// or a function it lacks, is remembered as missing: the call then returns
// LINEERR_OPERATIONUNAVAIL without calling anything, now and at every later call.
//
// The wrappers live in qrvlx::tapi, so code of the back end calls them by their plain
// names, and they never enter the dynamic symbol table where a runtime could bind to
// them.
#pragma once

#include <cstdint>

#include "runtimes/tapi/include/tapi.h"

namespace qrvlx::tapi {

// The functions bound, in the order of the binding table.
#define QRVLX_TAPI_FUNCTIONS(X)                                                                         \
  X(lineAddToConference) X(lineAnswer) X(lineBlindTransfer) X(lineClose) X(lineCompleteTransfer)        \
  X(lineDeallocateCall) X(lineDial) X(lineDrop) X(lineForward) X(lineGenerateDigits) X(lineGenerateTone) \
  X(lineGetCallInfo) X(lineGetDevCaps) X(lineGetID) X(lineGetNumRings) X(lineHold) X(lineInitialize)    \
  X(lineMakeCall) X(lineMonitorDigits) X(lineNegotiateAPIVersion) X(lineNegotiateExtVersion) X(lineOpen) \
  X(linePark) X(linePickup) X(linePrepareAddToConference) X(lineRedirect) X(lineSecureCall)            \
  X(lineSetNumRings) X(lineSetStatusMessages) X(lineSetupConference) X(lineSetupTransfer) X(lineShutdown) \
  X(lineSwapHold) X(lineUnhold) X(lineUnpark)

enum class Fn {
#define QRVLX_TAPI_ENUM(name) name,
  QRVLX_TAPI_FUNCTIONS(QRVLX_TAPI_ENUM)
#undef QRVLX_TAPI_ENUM
      kCount
};

inline constexpr std::int32_t kOperationUnavail = static_cast<std::int32_t>(0x80000049u);

// The address of a function, binding it on first use; nullptr when it is missing.
void* Resolve(Fn fn);

// Forgets every binding, so that the next call loads again (tests that swap runtimes).
void ResetBinding();

template <typename F, Fn fn>
struct Bound;

template <typename R, typename... A, Fn fn>
struct Bound<R (*)(A...), fn> {
  static std::int32_t Call(A... args) {
    auto* bound = reinterpret_cast<R (*)(A...)>(Resolve(fn));
    if (bound == nullptr) return kOperationUnavail;
    return static_cast<std::int32_t>(bound(args...));
  }
};

// Each wrapper is a function pointer, not a function: a call by its plain name then
// never finds the runtime's own declaration through argument-dependent lookup.
#define QRVLX_TAPI_WRAPPER(name) inline constexpr auto name = &Bound<decltype(&::name), Fn::name>::Call;
QRVLX_TAPI_FUNCTIONS(QRVLX_TAPI_WRAPPER)
#undef QRVLX_TAPI_WRAPPER

}  // namespace qrvlx::tapi

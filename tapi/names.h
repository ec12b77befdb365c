// Names of TAPI results and constants as the log prints them: the TAPI 2 names with
// everything up to and including the first underscore removed.
#pragma once

#include <cstdint>
#include <string>

namespace qrvlx::tapi {

// "OK, ID=%ld" for a request id, "OK" for 0, the LINEERR_ name without its prefix, or
// "LINERR_0x%lx" for any other value.
std::string TapiErrorName(long result);

// The kinds of constants the log names.
enum class ConstantKind {
  kCallState,
  kCallInfoState,
  kAddressState,
  kBusyMode,
  kDialToneMode,
  kSpecialInfo,
  kDisconnectMode,
  kGatherTerm,
  kGenerateTerm,
  kDeviceState,
  kDigitMode,
  kMediaMode,
  kRequestMode,
};

// The name of a single known constant, else "0x%lx".
std::string ConstantName(ConstantKind kind, std::uint32_t value);
// "0x%lx = " and the name of every call state bit set, each followed by a blank.
std::string CallStateMaskText(std::uint32_t mask);
// The names of the media mode bits set, joined by " + ".
std::string MediaModeNames(std::uint32_t mask);

}  // namespace qrvlx::tapi

// The device parameter table: what each ParameterID of the numeric and string
// parameter methods addresses.
//
// Ids 0 to 277 have an entry of four signed numbers: the runtime parameter number, the
// kind (the target, below), the byte offset and the size in bytes of a field of a
// line's block; -1 means "none". Ids without a parameter, and every id outside 0 to
// 277, have -1 in all four.
#pragma once

#include <cstdint>

namespace dialogic {

enum ParameterKind : std::int32_t {
  kParmVoice = 1,          // dx_setparm / dx_getparm on the voice channel
  kParmBoard = 2,          // dx_setparm / dx_getparm on the voice board
  kParmT1E1Boards = 3,     // dt_setparm on every T1/E1 board, dt_getparm on the first
  kParmIsdnLine = 4,       // cc_SetParm / cc_GetParm on the ISDN line device
  kParmCallProgress = 5,   // a field of the line's CpaParms (DX_CAP)
  kParmVoiceStatus = 6,    // read only: runtime status functions of the voice channel
  kParmReserved = 7,       // none
  kParmCallSetup = 8,      // a field of the line's MakeCallBlock (MAKECALL_BLK)
  kParmIPLinkText = 9,     // ip_GetParameter / ip_SetParameter, a text
  kParmIPLinkNumber = 10,  // ip_GetParameter / ip_SetParameter, a number
};

struct ParameterEntry {
  std::int32_t Number = -1;  // runtime parameter number
  std::int32_t Kind = -1;
  std::int32_t Offset = -1;  // byte offset in the line's block (kinds 5 and 8)
  std::int32_t Size = -1;    // bytes at that offset
  friend bool operator==(const ParameterEntry&, const ParameterEntry&) = default;
};

inline constexpr int kParameterCount = 278;

// The entry of an id; all -1 outside 0 .. kParameterCount - 1.
[[nodiscard]] ParameterEntry LookupParameter(long id);

}  // namespace dialogic

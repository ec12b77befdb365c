// The back-end operation table (DxApi): a name and 85 operations in fixed order.
//
// Every method, property and action of a line control reaches its back end through
// one indirect call: operation n of the table copied into the ScChan record of the
// control's line. Five tables exist: "Undefined", "Win32", "IPLink", "TAPI" and
// "Wave". Each starts as a constant table of fillers (not assigned, not supported,
// not simulated, as the table of fillers below assigns them) plus the generic
// record-level operations that the channel layer itself provides; a back end then
// hands in its own operations with ProvideOperations().
//
// For the back ends (dialogic/, tapi/, audio/, simulator/):
//   * Write each operation with the signature of its X() line below: the calling
//     control (may be null) and the line number first, then the listed arguments.
//     Return 0 for success or the error number already reported through
//     ReportError() (channels/line_owner.h).
//   * Fill a DxApi whose Name is the table's name and whose other entries are null
//     except the operations you implement, and call ProvideOperations(api) once per
//     process before the first control starts (linectl calls the back ends'
//     Provide...() functions from StartInstance). Null entries keep what the table
//     had. Providing twice replaces the entries again (tests may re-provide).
//   * Dialogic: provide "Win32" and "IPLink" (and 61/62 of "Undefined": the board-
//     level numeric parameters work with no line assigned).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "channels/file_region.h"

namespace qrvlx {

class LineOwner;

// A 16-bit status: 0 success, otherwise the error number (already reported).
using Status = std::uint16_t;

// X(number, name, result type, further arguments...). The order is the table order.
#define QRVLX_DXAPI_OPERATIONS(X)                                                            \
  X(1, Poll, void)                                                                           \
  X(2, PlayFile, Status, int fileHandle, int fileType, int stopSelect, const char* stopTones, \
    int closeWhenDone)                                                                       \
  X(3, PlayWave, Status, const char* fileName, long skipBytes, int stopSelect,               \
    const char* stopTones, int closeWhenDone)                                                \
  X(4, PlayFileList, Status, const FileRegion* regions, int voxType, int stopSelect,         \
    const char* stopTones)                                                                   \
  X(5, RecordFile, Status, int fileHandle, int maxSecs, int maxSilence, int beep,            \
    int fileType, int stopSelect, const char* stopTones, int append)                         \
  X(6, RecordWave, Status, int beep, int maxSecs, int maxSilence, long length,               \
    const char* fileName, int fileType, int stopSelect, const char* stopTones,               \
    int closeWhenDone)                                                                       \
  X(7, Abort, Status)                                                                        \
  X(8, ClearDigits, Status)                                                                  \
  X(9, Dial, Status, const char* dialString)                                                 \
  X(10, DialWithCPA, Status, const char* dialString, short* result, short* reason)           \
  X(11, GetDigits, Status, int maxDigits, int maxSecs, int maxSilence, const char* termTones) \
  X(12, MFDisable, Status)                                                                   \
  X(13, MFEnable, Status)                                                                    \
  X(14, DisableDigitType, Status, int digitType)                                             \
  X(15, EnableDigitType, Status, int digitType)                                              \
  X(16, ResetSV, Status)                                                                     \
  X(17, ClearSV, Status)                                                                     \
  X(18, GetNrDigits, Status, short* count)                                                   \
  X(19, HasSpeedVolume, int)                                                                 \
  X(20, IsHangupDetected, int)                                                               \
  X(21, PlayReachedEnd, int)                                                                 \
  X(22, PlayStoppedByDigit, int)                                                             \
  X(23, IsHangupErrorPending, int)                                                           \
  X(24, TakeAbortPending, int)                                                               \
  X(25, Wink, Status)                                                                        \
  X(26, PlayTone, Status, int amp1, int amp2, int freq1, int freq2, int onTime, int offTime, \
    int repeat, int maxSecs, int stopSelect, const char* stopTones)                          \
  X(27, GetDigitBuffer, const char*)                                                         \
  X(28, ClearAbortPending, Status)                                                           \
  X(29, ClearHangupErrorPending, Status)                                                     \
  X(30, ClearHangup, Status)                                                                 \
  X(31, Spare, Status)                                                                       \
  X(32, SetHookState, Status, int offHook)                                                   \
  X(33, GetOwner, LineOwner*)                                                                \
  X(34, GetPhraseBuffer, std::uint8_t*)                                                      \
  X(35, GetPhraseAuxBuffer, std::uint8_t*)                                                   \
  X(36, SetPlaySpeed, Status, int speed)                                                     \
  X(37, SetPlayVolume, Status, int volume)                                                   \
  X(38, EnableAudioEvents, Status, int on)                                                   \
  X(39, SetRingsBeforeAnswer, Status, int rings)                                             \
  X(40, PollTermEvent, int)                                                                  \
  X(41, PrepareTermEvent, Status)                                                            \
  X(42, Assign, Status)                                                                      \
  X(43, UnAssign, Status)                                                                    \
  X(44, SetSVDigits, Status, const char* digits)                                             \
  X(45, ConnectCallers, Status, int connectionLine)                                          \
  X(46, DisconnectCallers, Status, int connectionLine)                                       \
  X(47, Hold, Status)                                                                        \
  X(48, Unhold, Status)                                                                      \
  X(49, Park, Status, const char* number, std::string* parkedAt)                             \
  X(50, Unpark, Status, const char* number)                                                  \
  X(51, BlindTransfer, Status, const char* number)                                           \
  X(52, Forward, Status, const char* number, int flag)                                       \
  X(53, Secure, Status)                                                                      \
  X(54, Pickup, Status, const char* number)                                                  \
  X(55, Redirect, Status, const char* number)                                                \
  X(56, AddConference, Status, const char* number, short* result)                            \
  X(57, AcceptCall, Status)                                                                  \
  X(58, RejectCall, Status)                                                                  \
  X(59, SwapHold, Status)                                                                    \
  X(60, Transfer, Status, const char* number, short* result)                                 \
  X(61, GetNumericParameter, Status, long parameterId, long* value)                          \
  X(62, SetNumericParameter, Status, long parameterId, long value)                           \
  X(63, GetStringParameter, Status, long parameterId, std::string* text)                     \
  X(64, SetStringParameter, Status, long parameterId, const char* text)                      \
  X(65, GetHookState, Status, int* offHook)                                                  \
  X(66, IsLineAssigned, Status, int* assigned)                                               \
  X(67, ReadAsyncMessage, Status, void* message /* kAsyncMessageSize bytes */)               \
  X(68, GetHandle, long, long handleType)                                                    \
  X(69, SetBitTransitionEvents, Status, long maskOn, long maskOff)                           \
  X(70, EnableBits, Status, long mask)                                                       \
  X(71, DisableBits, Status, long mask)                                                      \
  X(72, SetBits, Status, long mask)                                                          \
  X(73, GetTBits, long)                                                                      \
  X(74, GetRBits, long)                                                                      \
  X(75, SetHangupBits, Status, long maskOn, long maskOff)                                    \
  X(76, SetRingBits, Status, long maskOn, long maskOff)                                      \
  X(77, SetOnHookBits, Status, long mask)                                                    \
  X(78, SetOffHookBits, Status, long mask)                                                   \
  X(79, EnableTelephonyEvents, Status, int on)                                               \
  X(80, SetAsyncMode, Status, int on)                                                        \
  X(81, AsyncWaitForCompletion, Status)                                                      \
  X(82, Restart, Status)                                                                     \
  X(83, SC_AssignVox, Status, long vox)                                                      \
  X(84, SC_UnassignVox, Status)                                                              \
  X(85, RecordCallers, Status, std::span<const std::int32_t> timeSlots, const char* fileName, \
    int maxSecs, int maxSilence, int fileType, const char* stopTones, int append)

inline constexpr int kDxApiOperations = 85;

// The operation types: DxApi::PlayFile_t and so on.
struct DxApi {
#define QRVLX_DXAPI_TYPE(n, name, result, ...) \
  using name##_t = result (*)(LineOwner * control, int line __VA_OPT__(, ) __VA_ARGS__);
  QRVLX_DXAPI_OPERATIONS(QRVLX_DXAPI_TYPE)
#undef QRVLX_DXAPI_TYPE

  const char* Name = nullptr;
#define QRVLX_DXAPI_FIELD(n, name, ...) name##_t name = nullptr;
  QRVLX_DXAPI_OPERATIONS(QRVLX_DXAPI_FIELD)
#undef QRVLX_DXAPI_FIELD
};

// Table names.
inline constexpr const char* kUndefinedApiName = "Undefined";
inline constexpr const char* kWin32ApiName = "Win32";
inline constexpr const char* kIPLinkApiName = "IPLink";
inline constexpr const char* kTapiApiName = "TAPI";
inline constexpr const char* kWaveApiName = "Wave";

// Telephony type codes (ScChan::TelephonyType).
inline constexpr int kTelephonyUndefined = -1;
inline constexpr int kTelephonyWin32 = 0;
inline constexpr int kTelephonyTapi = 1;
inline constexpr int kTelephonyIsdn = 2;
inline constexpr int kTelephonyIPLink = 3;
inline constexpr int kTelephonyWave = 4;

// The current table of a name ("Undefined", "Win32", "IPLink", "TAPI", "Wave"):
// fillers, the channel layer's generic operations and what the back end provided.
// Unknown names give the "Undefined" table.
[[nodiscard]] const DxApi& GetDxApiTable(const char* name);

// Overlays the non-null operations of `operations` on the table named
// operations.Name. Lines already set keep their copies until SetDxApi runs again.
void ProvideOperations(const DxApi& operations);

// Puts every table back to its fillers and generic operations (tests).
void ResetDxApiTables();

// Logs "Quorvl:SetDxApi(%s)\n", copies the table into the line's record and sets
// TelephonyType and UseOsFiles from its name.
void SetDxApi(const DxApi& table, int line);
void SetDxApi(const char* name, int line);

// -1, 0, 1, 2 or 3: installs "Undefined", "Win32", "TAPI", "Win32" or "IPLink" and
// stores the code. Anything else, or a line whose current code is not -1..3, logs
// "Unknown Telephony Type Encountered!\n" and returns false.
bool SetTelephonyType(int code, LineOwner* control, int line);

// The fillers, operations in their own right (report through the control).
Status NotAssignedError(LineOwner* control, int line);   // 20074, not-assigned text
Status NotSupportedError(LineOwner* control, int line);  // 20074, not-supported text
Status NotSimulated(LineOwner* control, int line);       // logs, returns 0

inline constexpr const char* kNotAssignedText =
    "A method or action which requires that a phone line be first assigned has been called.  "
    "Please assign a phone line, then try the method or action again. Please check your "
    "documentation for more information";
inline constexpr const char* kNotSupportedText =
    "The method or action requested is not supported in this version of Quorvel.  Please "
    "check your documentation for a list of supported methods and actions.";
inline constexpr const char* kNotSimulatedText = "@F The method executed is not supported by Dialette.\n";

}  // namespace qrvlx

// The operations of the "TAPI" table (private to the back end). Each takes the calling
// control and the TAPI line first and returns 0 or the error number it reported.
#pragma once

#include <string>

#include "channels/dxapi.h"
#include "channels/file_region.h"

namespace qrvlx::tapi {

// Error numbers of the call operations.
inline constexpr unsigned kErrDialFailed = 20037;
inline constexpr unsigned kErrTapiNoCall = 20106;
inline constexpr unsigned kErrHold = 20107;
inline constexpr unsigned kErrUnhold = 20108;
inline constexpr unsigned kErrPark = 20109;
inline constexpr unsigned kErrUnpark = 20110;
inline constexpr unsigned kErrTransfer = 20111;
inline constexpr unsigned kErrForward = 20112;
inline constexpr unsigned kErrSecure = 20113;
inline constexpr unsigned kErrPickup = 20114;
inline constexpr unsigned kErrSwapHold = 20115;
inline constexpr unsigned kErrRedirect = 20116;
inline constexpr unsigned kErrConference = 20117;
inline constexpr unsigned kErrReject = 20119;
inline constexpr unsigned kErrSetParameter = 20120;
inline constexpr unsigned kErrGetParameter = 20121;

// The line check of every operation: the line open in this process.
Status CheckOpenLine(LineOwner* control, int line);
// Writes "<name>:\n" when the control's Log level is not 0, then checks the line.
Status Begin(LineOwner* control, int line, const char* logName);
// The error of an operation that needs a call, or 0.
Status NeedsCall(LineOwner* control);

// Assigning (assign.cpp).
Status Assign(LineOwner* control, int line);
Status UnAssign(LineOwner* control, int line);

// Media (media.cpp, tones.cpp).
Status PlayFile(LineOwner* control, int line, int fileHandle, int fileType, int stopSelect, const char* stopTones,
                int closeWhenDone);
Status PlayWave(LineOwner* control, int line, const char* fileName, long skipBytes, int stopSelect,
                const char* stopTones, int closeWhenDone);
Status PlayFileList(LineOwner* control, int line, const FileRegion* regions, int voxType, int stopSelect,
                    const char* stopTones);
Status RecordFile(LineOwner* control, int line, int fileHandle, int maxSecs, int maxSilence, int beep, int fileType,
                  int stopSelect, const char* stopTones, int closeWhenDone);
Status RecordWave(LineOwner* control, int line, int beep, int maxSecs, int maxSilence, long length,
                  const char* fileName, int fileType, int stopSelect, const char* stopTones, int closeWhenDone);
Status PlayTone(LineOwner* control, int line, int amp1, int amp2, int freq1, int freq2, int onTime, int offTime,
                int repeat, int maxSecs, int stopSelect, const char* stopTones);
// Sets the stop digits of a play, record or tone; true when a buffered digit is one
// of them (the operation then ends at once with success).
bool SetStopDigits(int stopSelect, const char* stopTones);

// Digits (digits.cpp).
Status GetDigits(LineOwner* control, int line, int maxDigits, int maxSecs, int maxSilence, const char* termTones);

// Hook and answering (hook.cpp).
Status SetHookState(LineOwner* control, int line, int offHook);
Status AcceptCall(LineOwner* control, int line);
Status SetOffHook(LineOwner* control);
Status SetRingsBeforeAnswer(LineOwner* control, int line, int rings);

// Calls (dialling.cpp, call_ops.cpp, transfer.cpp, conference.cpp).
long DxTapiMakeCall(LineOwner* control, const char* number);
Status Dial(LineOwner* control, int line, const char* dialString);
Status DialWithCPA(LineOwner* control, int line, const char* dialString, short* result, short* reason);
Status Hold(LineOwner* control, int line);
Status Unhold(LineOwner* control, int line);
Status SwapHold(LineOwner* control, int line);
Status Park(LineOwner* control, int line, const char* number, std::string* parkedAt);
Status Unpark(LineOwner* control, int line, const char* number);
Status BlindTransfer(LineOwner* control, int line, const char* number);
Status Forward(LineOwner* control, int line, const char* number, int rings);
Status Secure(LineOwner* control, int line);
Status Pickup(LineOwner* control, int line, const char* text);
Status Redirect(LineOwner* control, int line, const char* number);
Status RejectCall(LineOwner* control, int line);
Status Transfer(LineOwner* control, int line, const char* number, short* result);
Status AddConference(LineOwner* control, int line, const char* number, short* result);
// Drops the parties and the conference call.
void DropConferenceCalls();
// The call-progress result of the states seen (2, 4, 5, 6 or 0); true when connected.
bool CallProgressWait(short* result);

// Numeric call parameters (parameters.cpp).
Status GetNumericParameter(LineOwner* control, int line, long parameterId, long* value);
Status SetNumericParameter(LineOwner* control, int line, long parameterId, long value);

// Handles (operations.cpp).
long GetHandle(LineOwner* control, int line, long handleType);

}  // namespace qrvlx::tapi

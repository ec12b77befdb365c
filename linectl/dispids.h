// The DISPIDs of the line control's dispatch interface, named once: the control
// registers its members under these numbers and the tests address them by them.
// They are the positions in the dispatch map, so they never change; 43 belongs to
// no member.
#pragma once

#include "platform/control/dispatch.h"

namespace qrvlx::dispid {

using platform::DISPID;

// ---- properties ----
inline constexpr DISPID kErrorNumber = 1;
// Properties use 1 to 42, 44 to 50, 106 to 108 and 113. Every other number from 1 to 149 belongs
// to a method, so a DISPID's value alone does not tell a property from a method.
inline constexpr DISPID kOnHangupErr = 2;
inline constexpr DISPID kRecordBeep = 3;
inline constexpr DISPID kStopToneSelect = 4;
inline constexpr DISPID kStopTones = 5;
inline constexpr DISPID kTermTones = 6;
inline constexpr DISPID kVoxFileType = 7;
inline constexpr DISPID kAction = 8;
inline constexpr DISPID kAmp1 = 9;
inline constexpr DISPID kAmp2 = 10;
inline constexpr DISPID kAudioEventEnable = 11;
inline constexpr DISPID kDialReason = 12;
inline constexpr DISPID kDialResult = 13;
inline constexpr DISPID kDigits = 14;
inline constexpr DISPID kFileName = 15;
inline constexpr DISPID kFreq1 = 16;
inline constexpr DISPID kFreq2 = 17;
inline constexpr DISPID kHangupDefer = 18;
inline constexpr DISPID kHangupDetected = 19;
inline constexpr DISPID kLineOpen = 20;
inline constexpr DISPID kMaxBytes = 21;
inline constexpr DISPID kMaxDigits = 22;
inline constexpr DISPID kMaxSecs = 23;
inline constexpr DISPID kMaxSilence = 24;
inline constexpr DISPID kMessageNr = 25;
inline constexpr DISPID kNrDigits = 26;
inline constexpr DISPID kOffTime = 27;
inline constexpr DISPID kOnTime = 28;
inline constexpr DISPID kPhoneLine = 29;
inline constexpr DISPID kPhoneNumber = 30;
inline constexpr DISPID kPhrase = 31;
inline constexpr DISPID kPlayCtlDigits = 32;
inline constexpr DISPID kAsyncMode = 33;
inline constexpr DISPID kPlaySpeed = 34;
inline constexpr DISPID kPlayVolume = 35;
inline constexpr DISPID kRepeat = 36;
inline constexpr DISPID kReply = 37;
inline constexpr DISPID kRequest = 38;
inline constexpr DISPID kRequestType = 39;
inline constexpr DISPID kResult = 40;
inline constexpr DISPID kRingsBeforeAnswer = 41;
inline constexpr DISPID kSkipSecs = 42;
// kLog is 44 because 43 belongs to no member. Every number from 1 to 149 except 43 is used exactly
// once, so the next free number is 150.
inline constexpr DISPID kLog = 44;
inline constexpr DISPID kConnectionLine = 45;
inline constexpr DISPID kANI = 46;
inline constexpr DISPID kDNIS = 47;
inline constexpr DISPID kRequestID = 48;
inline constexpr DISPID kNrPhoneLines = 49;
inline constexpr DISPID kDialetteConnected = 50;
// kErrorPopup, kVersion, kType and kCallerName are properties numbered in among the methods,
// between 102 and 114.
inline constexpr DISPID kErrorPopup = 106;
inline constexpr DISPID kVersion = 107;
inline constexpr DISPID kType = 108;
inline constexpr DISPID kCallerName = 113;

// ---- hook ----
inline constexpr DISPID kOffHook = 51;
// The methods start at 51 with the hook pair, directly after the first run of properties ends at
// 50.
inline constexpr DISPID kOnHook = 52;

// ---- play and record ----
inline constexpr DISPID kPlayVox = 53;
// The play and record methods fill 53 to 69 without a gap. Wherever a Vox and a Wave form exist,
// the Vox one is numbered just before the Wave one.
inline constexpr DISPID kPlayWave = 54;
inline constexpr DISPID kPlayVoxError = 55;
inline constexpr DISPID kPlayWaveError = 56;
inline constexpr DISPID kPlayVoxCtl = 57;
inline constexpr DISPID kPlayWaveCtl = 58;
inline constexpr DISPID kPlayPhrase = 59;
inline constexpr DISPID kPlayTone = 60;
inline constexpr DISPID kPlayDualTone = 61;
inline constexpr DISPID kPlayToneCadence = 62;
inline constexpr DISPID kPlayDualToneCadence = 63;
inline constexpr DISPID kPlayVoxOnWave = 64;
inline constexpr DISPID kPlayWaveOnWave = 65;
inline constexpr DISPID kRecordVox = 66;
inline constexpr DISPID kRecordWave = 67;
inline constexpr DISPID kRecordVoxOnWave = 68;
inline constexpr DISPID kRecordWaveOnWave = 69;
// kPlay, kRecord, kPlayError and kPlayCtl sit at 102 to 105, apart from the Vox and Wave forms at
// 53 to 69.
inline constexpr DISPID kPlay = 102;
inline constexpr DISPID kRecord = 103;
inline constexpr DISPID kPlayError = 104;
inline constexpr DISPID kPlayCtl = 105;

// ---- digits ----
inline constexpr DISPID kClearDigits = 70;
inline constexpr DISPID kGetDigits = 71;
// The digit-type pair is 129 and 130, away from kClearDigits and kGetDigits at 70 and 71.
inline constexpr DISPID kEnableDigitType = 129;
inline constexpr DISPID kDisableDigitType = 130;

// ---- dialling and line ----
inline constexpr DISPID kDial = 72;
inline constexpr DISPID kDialWithCPA = 73;
inline constexpr DISPID kGetCPAReason = 74;
inline constexpr DISPID kWink = 75;
inline constexpr DISPID kAbort = 76;
inline constexpr DISPID kMFEnable = 77;
inline constexpr DISPID kMFDisable = 78;

// ---- requests between controls ----
inline constexpr DISPID kHubRequest = 79;
// kHubAsyncRequest is 100, not next to kHubRequest at 79, because 80 to 99 belong to switching,
// parameters and call control.
inline constexpr DISPID kHubAsyncRequest = 100;
inline constexpr DISPID kQRvlxRequest = 110;
inline constexpr DISPID kQRvlxAsyncRequest = 111;
inline constexpr DISPID kQRvlxBroadcast = 112;
// 131 to 133 are registered with the same behaviours as 110 to 112, by the loop over the two name
// sets in the request methods.
inline constexpr DISPID kQuorvelRequest = 131;
inline constexpr DISPID kQuorvelAsyncRequest = 132;
inline constexpr DISPID kQuorvelBroadcast = 133;

// ---- switching ----
inline constexpr DISPID kConnectCallers = 80;
inline constexpr DISPID kDisconnectCallers = 81;
// kRecordCallers is 148, away from the connect pair at 80 and 81.
inline constexpr DISPID kRecordCallers = 148;

// ---- parameters ----
inline constexpr DISPID kGetStringParameter = 82;
inline constexpr DISPID kSetStringParameter = 83;
inline constexpr DISPID kGetNumericParameter = 84;
// The four parameter methods take 82 to 85 in get/set pairs: string first, then numeric.
inline constexpr DISPID kSetNumericParameter = 85;

// ---- call control ----
inline constexpr DISPID kHold = 86;
// Call control is one unbroken run of fourteen numbers, 86 to 99.
inline constexpr DISPID kUnhold = 87;
inline constexpr DISPID kSwapHold = 88;
inline constexpr DISPID kPark = 89;
inline constexpr DISPID kUnpark = 90;
inline constexpr DISPID kBlindTransfer = 91;
inline constexpr DISPID kTransfer = 92;
inline constexpr DISPID kForward = 93;
inline constexpr DISPID kRedirect = 94;
inline constexpr DISPID kSecureCall = 95;
inline constexpr DISPID kAddToConference = 96;
inline constexpr DISPID kPickup = 97;
inline constexpr DISPID kAcceptCall = 98;
inline constexpr DISPID kRejectCall = 99;

// ---- line and system ----
inline constexpr DISPID kIsLineAssigned = 101;
// The line and system methods are spread from 101 to 149, between the numbers of other groups.
inline constexpr DISPID kLogWrite = 109;
inline constexpr DISPID kGetHandle = 114;
inline constexpr DISPID kTriggerHangUp = 115;
inline constexpr DISPID kRestart = 134;
inline constexpr DISPID kReserveWaveDevice = 135;
inline constexpr DISPID kReleaseWaveDevice = 136;
inline constexpr DISPID kGetPhonelineInfo = 145;
inline constexpr DISPID kSaveLogFile = 149;

// ---- T1/E1 bits and events ----
inline constexpr DISPID kSetBitTransitionEvents = 116;
// The bits and events methods are one unbroken run of thirteen numbers, 116 to 128, and that run
// includes kAsyncWaitForCompletion.
inline constexpr DISPID kEnableBits = 117;
inline constexpr DISPID kDisableBits = 118;
inline constexpr DISPID kSetBits = 119;
inline constexpr DISPID kGetTBits = 120;
inline constexpr DISPID kGetRBits = 121;
inline constexpr DISPID kSetHangupBits = 122;
inline constexpr DISPID kSetRingBits = 123;
inline constexpr DISPID kSetOnHookBits = 124;
inline constexpr DISPID kSetOffHookBits = 125;
inline constexpr DISPID kEnableTelephonyEvents = 126;
inline constexpr DISPID kDisableTelephonyEvents = 127;
inline constexpr DISPID kAsyncWaitForCompletion = 128;

// ---- SC bus ----
inline constexpr DISPID kSC_GetTransmitVox = 137;
// Each Vox SC method is numbered one below its Trunk counterpart: 137 and 138, 139 and 140, 141
// and 142.
inline constexpr DISPID kSC_GetTransmitTrunk = 138;
inline constexpr DISPID kSC_ListenVox = 139;
inline constexpr DISPID kSC_ListenTrunk = 140;
inline constexpr DISPID kSC_UnlistenVox = 141;
inline constexpr DISPID kSC_UnlistenTrunk = 142;
inline constexpr DISPID kSC_AssignVox = 143;
// The pool pair closes the SC run at 143 and 144; GetPhonelineInfo follows directly at 145.
inline constexpr DISPID kSC_UnassignVox = 144;

// ---- IP ----
inline constexpr DISPID kSendUserInputIndication = 146;
// The IP pair takes 146 and 147; together with 148 and 149 in other groups, these are the highest
// numbers, and none is above 149.
inline constexpr DISPID kSendNonStandardCommand = 147;

}  // namespace qrvlx::dispid

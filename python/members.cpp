// The tables of the line control's properties and methods, in dispatch order.
#include "members.h"

#include <array>

namespace qrvlx::python {
namespace {

using namespace std::string_view_literals;

// Each entry becomes a Python attribute of qrvlx.Line whose getter and setter both go to the
// control under this name. The writable flag is only reported through Line._properties, so writing
// a read-only entry such as Reply still reaches the control, which answers with its own error. The
// type text is what _properties lists, not a conversion. Each name becomes an attribute of the
// same Python class as the methods and the get, set, call and name members, so names should not
// repeat across these tables.
constexpr std::array kProperties{
    PropertyEntry{"ErrorNumber", "int", true},       PropertyEntry{"OnHangupErr", "bool", true},
    PropertyEntry{"RecordBeep", "int", true},        PropertyEntry{"StopToneSelect", "int", true},
    PropertyEntry{"StopTones", "str", true},         PropertyEntry{"TermTones", "str", true},
    PropertyEntry{"VoxFileType", "int", true},       PropertyEntry{"Action", "int", true},
    PropertyEntry{"Amp1", "int", true},              PropertyEntry{"Amp2", "int", true},
    PropertyEntry{"AudioEventEnable", "bool", true}, PropertyEntry{"DialReason", "int", false},
    PropertyEntry{"DialResult", "int", false},       PropertyEntry{"Digits", "str", false},
    PropertyEntry{"FileName", "str", true},          PropertyEntry{"Freq1", "int", true},
    PropertyEntry{"Freq2", "int", true},             PropertyEntry{"HangupDefer", "bool", true},
    PropertyEntry{"HangupDetected", "bool", true},   PropertyEntry{"LineOpen", "bool", true},
    PropertyEntry{"MaxBytes", "int", true},          PropertyEntry{"MaxDigits", "int", true},
    PropertyEntry{"MaxSecs", "int", true},           PropertyEntry{"MaxSilence", "int", true},
    PropertyEntry{"MessageNr", "int", true},         PropertyEntry{"NrDigits", "int", false},
    PropertyEntry{"OffTime", "int", true},           PropertyEntry{"OnTime", "int", true},
    PropertyEntry{"PhoneLine", "int", true},         PropertyEntry{"PhoneNumber", "str", true},
    PropertyEntry{"Phrase", "str", true},            PropertyEntry{"PlayCtlDigits", "str", true},
    PropertyEntry{"AsyncMode", "bool", true},        PropertyEntry{"PlaySpeed", "int", true},
    PropertyEntry{"PlayVolume", "int", true},        PropertyEntry{"Repeat", "int", true},
    PropertyEntry{"Reply", "str", false},            PropertyEntry{"Request", "str", true},
    PropertyEntry{"RequestType", "str", true},       PropertyEntry{"Result", "int", false},
    PropertyEntry{"RingsBeforeAnswer", "int", true}, PropertyEntry{"SkipSecs", "int", true},
    PropertyEntry{"Log", "int", true},               PropertyEntry{"ConnectionLine", "int", true},
    PropertyEntry{"ANI", "str", false},              PropertyEntry{"DNIS", "str", false},
    PropertyEntry{"RequestID", "int", false},        PropertyEntry{"NrPhoneLines", "int", false},
    PropertyEntry{"DialetteConnected", "bool", false}, PropertyEntry{"ErrorPopup", "bool", true},
    PropertyEntry{"Version", "int", false},          PropertyEntry{"Type", "int", false},
    PropertyEntry{"CallerName", "str", false},       PropertyEntry{"Enabled", "bool", true},
};

// Argument lists shared by several methods.
constexpr std::array<std::string_view, 0> kNone{};
// The sv suffix makes each array deduce as std::array<std::string_view, N>, which a MethodEntry's
// std::span<const std::string_view> can point at; bare string literals would deduce arrays of
// const char* that do not convert. These arrays must stay in static storage because the method
// table keeps spans into them for the life of the process.
constexpr std::array kFile{"FileName"sv};
// Shared by Dial, DialWithCPA, Park, Unpark, BlindTransfer, Transfer, Forward, Redirect,
// AddToConference and Pickup: renaming it changes the keyword all of them accept.
constexpr std::array kPhoneNumber{"PhoneNumber"sv};
constexpr std::array kMask{"lBitMask"sv};
// The order here is the positional order: SetBitTransitionEvents(a, b) passes a as lBitMaskOn and
// b as lBitMaskOff, and SetHangupBits and SetRingBits share this list.
constexpr std::array kMasks{"lBitMaskOn"sv, "lBitMaskOff"sv};
constexpr std::array kRequest{"Request"sv, "RequestType"sv};
// Keywords are matched exactly, case included, so QRvlxRequest(1, request="x") is a TypeError for
// an unexpected keyword; only Request is accepted.
constexpr std::array kLineRequest{"PhoneLine"sv, "Request"sv, "RequestType"sv};
constexpr std::array kVox{"Vox"sv};
constexpr std::array kTrunk{"Trunk"sv};
constexpr std::array kFileVoxType{"FileName"sv, "VoxType"sv};
constexpr std::array kFileFileType{"FileName"sv, "FileType"sv};
constexpr std::array kParameterID{"ParameterID"sv};
// Shared by SetStringParameter and SetNumericParameter, while both getters take only kParameterID.
constexpr std::array kParameter{"ParameterID"sv, "ParameterValue"sv};
constexpr std::array kDigitType{"DigitType"sv};
// Example: PlayVox("a.vox", StopTones="#") fills index 0 from the positional argument, grows the
// values to size 3 for the keyword at index 2, and leaves index 1 (VoxType) as a missing value;
// OffSet is not passed at all, since the vector grows only to the highest index used.
constexpr std::array kPlayVox{"FileName"sv, "VoxType"sv, "StopTones"sv, "OffSet"sv};
constexpr std::array kPlay{"FileName"sv, "FileType"sv, "StopTones"sv, "OffSet"sv};
constexpr std::array kPlayWave{"FileName"sv, "StopTones"sv};
constexpr std::array kPhrase{"Phrase"sv, "StopTones"sv};
constexpr std::array kTone{"Frequency"sv, "Amplitude"sv, "MaxSecs"sv, "StopTones"sv};
// With six names, PlayDualTone takes at most six positional arguments; a seventh raises
// "PlayDualTone() takes at most 6 arguments (7 given)" before the control is called.
constexpr std::array kDualTone{"Frequency1"sv, "Amplitude1"sv, "Frequency2"sv, "Amplitude2"sv, "MaxSecs"sv, "StopTones"sv};
constexpr std::array kCadence{"Frequency"sv, "Amplitude"sv, "Repeat"sv, "OnTime"sv, "OffTime"sv, "StopTones"sv};
constexpr std::array kDualCadence{"Frequency1"sv, "Amplitude1"sv, "Frequency2"sv, "Amplitude2"sv,
                                  "Repeat"sv,     "OnTime"sv,     "OffTime"sv,    "StopTones"sv};
constexpr std::array kVoxOnWave{"FileName"sv, "VoxType"sv, "OffSet"sv};
// Append is last here, as in kRecord and kRecordCallers, so a positional call can stop before it
// and leave it out.
constexpr std::array kRecordVox{"FileName"sv, "MaxSecs"sv, "MaxSilence"sv, "VoxType"sv, "StopTones"sv, "Append"sv};
constexpr std::array kRecordWave{"FileName"sv, "MaxSecs"sv, "MaxSilence"sv, "FileType"sv, "StopTones"sv};
constexpr std::array kRecord{"FileName"sv, "MaxSecs"sv, "MaxSilence"sv, "FileType"sv, "StopTones"sv, "Append"sv};
constexpr std::array kRecordVoxOnWave{"FileName"sv, "MaxSecs"sv, "VoxType"sv};
constexpr std::array kRecordWaveOnWave{"FileName"sv, "MaxSecs"sv, "FileType"sv};
constexpr std::array kGetDigits{"MaxDigits"sv, "MaxSecs"sv, "MaxSilence"sv, "TermTones"sv};
constexpr std::array kConnect{"ConnectionLine"sv};
// ConnectionTimeSlots comes first, so a positional call of RecordCallers starts with it, not with
// FileName as the other record lists do.
constexpr std::array kRecordCallers{"ConnectionTimeSlots"sv, "FileName"sv, "MaxSecs"sv, "MaxSilence"sv,
                                    "VoxType"sv,             "StopTones"sv, "Append"sv};
constexpr std::array kPhoneLine{"PhoneLine"sv};
constexpr std::array kHandle{"lType"sv};
constexpr std::array kDevice{"DeviceID"sv};
constexpr std::array kInfo{"InformationType"sv, "PhoneLine"sv};
constexpr std::array kLogWrite{"strData"sv};
constexpr std::array kSaveLog{"FileName"sv, "OkToOverWrite"sv};
constexpr std::array kListenVox{"Slot"sv, "Vox"sv};
constexpr std::array kListenTrunk{"Slot"sv, "Trunk"sv};
constexpr std::array kUserData{"UserData"sv};
constexpr std::array kUserCommand{"UserCommand"sv};

// Each entry becomes a method of qrvlx.Line whose docstring Signature builds from these fields,
// e.g. "Dial(PhoneNumber) -> None"; the returns text appears only in that docstring, and the
// Python result is whatever value the control gives back. An entry with kNone is bound with no
// arguments besides the line, so pybind11 rejects any argument before the control is reached; the
// rest take positional and keyword arguments that Arguments checks against params. Line.call goes
// by method name alone and does not use this table.
constexpr std::array kMethods{
    MethodEntry{"OffHook", kNone, "None"},
    MethodEntry{"OnHook", kNone, "None"},
    MethodEntry{"PlayVox", kPlayVox, "None"},
    MethodEntry{"PlayWave", kPlayWave, "None"},
    MethodEntry{"PlayVoxError", kFileVoxType, "None"},
    MethodEntry{"PlayWaveError", kFile, "None"},
    MethodEntry{"PlayVoxCtl", kFileVoxType, "None"},
    MethodEntry{"PlayWaveCtl", kFile, "None"},
    MethodEntry{"PlayPhrase", kPhrase, "None"},
    MethodEntry{"PlayTone", kTone, "None"},
    MethodEntry{"PlayDualTone", kDualTone, "None"},
    MethodEntry{"PlayToneCadence", kCadence, "None"},
    MethodEntry{"PlayDualToneCadence", kDualCadence, "None"},
    MethodEntry{"PlayVoxOnWave", kVoxOnWave, "None"},
    MethodEntry{"PlayWaveOnWave", kFile, "None"},
    MethodEntry{"RecordVox", kRecordVox, "None"},
    MethodEntry{"RecordWave", kRecordWave, "None"},
    MethodEntry{"RecordVoxOnWave", kRecordVoxOnWave, "None"},
    MethodEntry{"RecordWaveOnWave", kRecordWaveOnWave, "None"},
    MethodEntry{"Play", kPlay, "None"},
    MethodEntry{"Record", kRecord, "None"},
    MethodEntry{"PlayError", kFileFileType, "None"},
    MethodEntry{"PlayCtl", kFileFileType, "None"},
    MethodEntry{"ClearDigits", kNone, "None"},
    MethodEntry{"GetDigits", kGetDigits, "str"},
    MethodEntry{"EnableDigitType", kDigitType, "None"},
    MethodEntry{"DisableDigitType", kDigitType, "None"},
    MethodEntry{"Dial", kPhoneNumber, "None"},
    MethodEntry{"DialWithCPA", kPhoneNumber, "int"},
    MethodEntry{"GetCPAReason", kNone, "int"},
    MethodEntry{"Wink", kNone, "None"},
    MethodEntry{"Abort", kNone, "None"},
    MethodEntry{"MFEnable", kNone, "None"},
    MethodEntry{"MFDisable", kNone, "None"},
    MethodEntry{"HubRequest", kRequest, "str"},
    MethodEntry{"HubAsyncRequest", kRequest, "int"},
    MethodEntry{"QRvlxRequest", kLineRequest, "str"},
    MethodEntry{"QRvlxAsyncRequest", kLineRequest, "int"},
    MethodEntry{"QRvlxBroadcast", kRequest, "None"},
    MethodEntry{"QuorvelRequest", kLineRequest, "str"},
    MethodEntry{"QuorvelAsyncRequest", kLineRequest, "int"},
    MethodEntry{"QuorvelBroadcast", kRequest, "None"},
    MethodEntry{"ConnectCallers", kConnect, "None"},
    MethodEntry{"DisconnectCallers", kNone, "None"},
    MethodEntry{"RecordCallers", kRecordCallers, "int"},
    MethodEntry{"GetStringParameter", kParameterID, "str"},
    MethodEntry{"SetStringParameter", kParameter, "None"},
    MethodEntry{"GetNumericParameter", kParameterID, "int"},
    MethodEntry{"SetNumericParameter", kParameter, "None"},
    MethodEntry{"Hold", kNone, "None"},
    MethodEntry{"Unhold", kNone, "None"},
    MethodEntry{"SwapHold", kNone, "None"},
    MethodEntry{"Park", kPhoneNumber, "str"},
    MethodEntry{"Unpark", kPhoneNumber, "None"},
    MethodEntry{"BlindTransfer", kPhoneNumber, "None"},
    MethodEntry{"Transfer", kPhoneNumber, "int"},
    MethodEntry{"Forward", kPhoneNumber, "None"},
    MethodEntry{"Redirect", kPhoneNumber, "None"},
    MethodEntry{"SecureCall", kNone, "None"},
    MethodEntry{"AddToConference", kPhoneNumber, "int"},
    MethodEntry{"Pickup", kPhoneNumber, "None"},
    MethodEntry{"AcceptCall", kNone, "None"},
    MethodEntry{"RejectCall", kNone, "None"},
    MethodEntry{"IsLineAssigned", kPhoneLine, "bool"},
    MethodEntry{"GetHandle", kHandle, "int"},
    MethodEntry{"TriggerHangUp", kNone, "None"},
    MethodEntry{"Restart", kNone, "None"},
    MethodEntry{"ReserveWaveDevice", kDevice, "None"},
    MethodEntry{"ReleaseWaveDevice", kNone, "None"},
    MethodEntry{"GetPhonelineInfo", kInfo, "int"},
    MethodEntry{"LogWrite", kLogWrite, "None"},
    MethodEntry{"SaveLogFile", kSaveLog, "None"},
    MethodEntry{"SetBitTransitionEvents", kMasks, "None"},
    MethodEntry{"EnableBits", kMask, "None"},
    MethodEntry{"DisableBits", kMask, "None"},
    MethodEntry{"SetBits", kMask, "None"},
    MethodEntry{"GetTBits", kNone, "int"},
    MethodEntry{"GetRBits", kNone, "int"},
    MethodEntry{"SetHangupBits", kMasks, "None"},
    MethodEntry{"SetRingBits", kMasks, "None"},
    MethodEntry{"SetOnHookBits", kMask, "None"},
    MethodEntry{"SetOffHookBits", kMask, "None"},
    MethodEntry{"EnableTelephonyEvents", kNone, "None"},
    MethodEntry{"DisableTelephonyEvents", kNone, "None"},
    MethodEntry{"AsyncWaitForCompletion", kNone, "None"},
    MethodEntry{"SC_GetTransmitVox", kVox, "int"},
    MethodEntry{"SC_GetTransmitTrunk", kTrunk, "int"},
    MethodEntry{"SC_ListenVox", kListenVox, "int"},
    MethodEntry{"SC_ListenTrunk", kListenTrunk, "int"},
    MethodEntry{"SC_UnlistenVox", kVox, "int"},
    MethodEntry{"SC_UnlistenTrunk", kTrunk, "int"},
    MethodEntry{"SC_AssignVox", kVox, "int"},
    MethodEntry{"SC_UnassignVox", kNone, "int"},
    MethodEntry{"SendUserInputIndication", kUserData, "None"},
    MethodEntry{"SendNonStandardCommand", kUserCommand, "None"},
};

}  // namespace

// The span points into a static array, so callers may keep it and its string_views; the module
// walks it once at import to define attributes and again on each Line._properties call.
std::span<const PropertyEntry> LineProperties() { return kProperties; }
// The method lambdas defined at import capture these entries by reference and read their params on
// every call, which relies on this array living for the whole process.
std::span<const MethodEntry> LineMethods() { return kMethods; }

}  // namespace qrvlx::python

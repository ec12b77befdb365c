// The audio destination: an in-process COM server (libttsdest.so) whose one class
// lets a SAPI-4-shaped text-to-speech engine speak into a Dialogic voice channel.
//
// Create it by CLSID_KorrinAudioDest, ask for IAudioMultiMediaDevice, choose the channel
// with DeviceNumSet (voice channels counted from 1 over all voice boards in board
// order) and hand it to the engine's Select; the engine then drives IAudio and
// IAudioDest (runtimes/speech/include/speech.h). DllRegisterServer writes the class
// under HKEY_CLASSES_ROOT\CLSID\{class} with the keys AudioFormat (Format, Speed) and
// AudioTiming (WaitTimeInMilliSeconds, SleepTimeInMilliSeconds); the key Transfer
// (DoTransfer, TransferSize) may be added by hand.
#pragma once

#include "platform/com/guid.h"

namespace ttsdest {

// {8E4C2D1A-5B7F-4C3E-9A61-2F0D7B3C9E58}
inline constexpr platform::GUID CLSID_KorrinAudioDest{
    0x8E4C2D1A, 0x5B7F, 0x4C3E, {0x9A, 0x61, 0x2F, 0x0D, 0x7B, 0x3C, 0x9E, 0x58}};

// The class key in the registry stand-in.
inline constexpr const char* kAudioDestClassKey = "HKEY_CLASSES_ROOT\\CLSID\\{8E4C2D1A-5B7F-4C3E-9A61-2F0D7B3C9E58}";

}  // namespace ttsdest

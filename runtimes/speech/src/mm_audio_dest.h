// SAPI's multimedia audio destination (CLSID_MMAudioDest) over the platform's wave
// output devices: IAudio, IAudioDest and IAudioMultiMediaDevice.
//
// DeviceNumSet picks the wave output device (WAVE_MAPPER by default); a format is
// accepted when that device, through the wave mapper, can play it. Claim opens the
// device, UnClaim closes it once what was given has played. Data given while
// started is written to the device at once, up to kMMAudioDestQueueSeconds of audio; bookmarks
// are reported as the device hands back the buffer that precedes them, AudioStart
// when the device starts playing after being idle and AudioStop when it runs dry.
// Everything happens on the creating thread, whose messages must be dispatched.
#pragma once

#include "runtimes/speech/include/speech.h"

namespace speech {

HRESULT CreateMMAudioDest(REFIID iid, void** object);

}  // namespace speech

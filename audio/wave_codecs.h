// The codecs of this system installed in the wave-device service, so the sound card
// opens G.711 A-law (tag 6), mu-law (tag 7) and OKI ADPCM (tag 0x17) data through
// the mapper like PCM. The engine installs them once at its start.
#pragma once

#include "audio/wave_format.h"  // the tags kWaveTagAlaw, kWaveTagMulaw, kWaveTagOkiAdpcm

namespace audio {

// Installs the three codecs (again: replaces them).
void InstallWaveCodecs();

}  // namespace audio

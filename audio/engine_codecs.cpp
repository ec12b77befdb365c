// The engine installs the system's codecs in the wave service at its start, so the
// mapper opens G.711 and OKI ADPCM data like PCM. (A file of its own: the codec
// header's tag constants share names with the WAVE format header's.)
#include "audio/wave_codecs.h"

namespace audio::engine {

void InstallCodecs() { InstallWaveCodecs(); }

}  // namespace audio::engine

// libasound, loaded when the ALSA driver is first used: a process that never opens a
// sound card (the tools, setup, the launcher, an application on a simulated board)
// neither maps it nor pays for its relocations at start.
#pragma once

#include <alsa/asoundlib.h>

namespace platform::wave_internal {

// The ALSA functions the driver calls.
struct AlsaLibrary {
  decltype(&snd_pcm_open) pcm_open;
  decltype(&snd_pcm_close) pcm_close;
  decltype(&snd_pcm_set_params) pcm_set_params;
  decltype(&snd_pcm_writei) pcm_writei;
  decltype(&snd_pcm_readi) pcm_readi;
  decltype(&snd_pcm_recover) pcm_recover;
  decltype(&snd_pcm_stream) pcm_stream;
  decltype(&snd_pcm_drain) pcm_drain;
  decltype(&snd_strerror) strerror;
  decltype(&snd_lib_error_set_handler) lib_error_set_handler;
};

// The library, loaded once; nullptr when libasound.so.2 is missing or lacks one of
// the functions (the reason is written to the debug output once).
const AlsaLibrary* Alsa();

}  // namespace platform::wave_internal

// The engine modes: one per libespeak-ng voice, in libespeak-ng's order.
//
// A mode's GUID is derived from the voice's file identifier, so it stays the same
// from run to run and machine to machine as long as the voice is installed.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "runtimes/speech/include/speech.h"
#include "runtimes/speech/src/synthesizer.h"

namespace speech {

struct Mode {
  TTSMODEINFOA info;
  VoiceInfo voice;
};

// The modes of the installed voices (built once).
const std::vector<Mode>& Modes();
const Mode* FindMode(const GUID& mode_id);

// The stable mode GUID of a voice identifier.
GUID ModeIdOf(std::string_view identifier);

}  // namespace speech

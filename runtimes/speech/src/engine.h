// An engine: one mode of the synthesiser bound to one audio destination.
//
// The engine lives on the thread that selected it. It owns a hidden window there;
// the synthesiser's progress and the destination's notifications arrive as messages
// to that window, and everything the engine does with the destination and its
// notification sinks happens in their handling. See speech.h for the contract.
#pragma once

#include "runtimes/speech/include/speech.h"
#include "runtimes/speech/src/modes.h"

namespace speech {

// Selects `mode` onto the destination `audio` (which must answer IAudio and
// IAudioDest and accept one of the engine's formats) and returns its ITTSCentralA.
HRESULT CreateEngine(const Mode& mode, IUnknown* audio, ITTSCentralA** central);

}  // namespace speech

// The audio a multi-slot recording (dx_mreciottdata) hears: the callers on its slots,
// decoded to linear samples, added and coded again in the recording's format. A caller
// speaks bytes in the recording's format; G.711 goes through spandsp's companding, the
// Dialogic ADPCM through spandsp's OKI coder (its 32 kbit/s form, one nibble per
// sample, which is the same code at 6 and 8 kHz).
#pragma once

#include <cstdint>
#include <memory>

#include "runtimes/dialogic/src/runtime.h"

namespace dlgsim {

std::shared_ptr<Mixer> MakeMixer(const Format& fmt);

// Writes bytes [from, from + n) of the recording `op` (lock held). Called in order:
// the ADPCM coder carries its state from one slice to the next.
void MixHeard(Op& op, long from, long n, std::uint8_t* out);

}  // namespace dlgsim

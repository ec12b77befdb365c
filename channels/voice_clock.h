// The line clock: milliseconds of the lines' time. Controlled play measures how far a
// play got with it and the sound card's tone cadences wait their off times on it.
// The default is the steady clock; a process whose lines run on a simulated time
// scale installs the simulation's clock.
#pragma once

namespace qrvlx {

using VoiceClock = long long (*)();
// nullptr puts the steady clock back.
void SetVoiceClock(VoiceClock clock);
[[nodiscard]] long long VoiceNowMs();

}  // namespace qrvlx

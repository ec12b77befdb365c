// Loading the tone list onto a voice channel.
//
// Every time a voice channel is opened on a line the list is turned into the
// runtime's tone templates on that channel: call-progress tones change the runtime's
// built-in definitions (dx_chgfreq, dx_chgdur, dx_chgrepcnt), the others become
// templates (dx_bldst, dx_blddt, dx_bldstcad, dx_blddtcad) that are added to the
// channel and raise tone-on events. Failures are reported per tone through the
// caller's reporter and the next tone is still tried; they never fail the opening.
#pragma once

#include <functional>
#include <string>

#include "config/tone_list.h"

struct DX_CAP;

namespace config {

// Receives each failure: the error number and its text.
using ToneErrorReporter = std::function<void(int code, const std::string& text)>;

// Clears cpa (when given) and sets its ca_intflg to 8, deletes the channel's user
// tones, loads every tone of the list from its head and initialises call analysis.
// Returns the number of failures reported.
int LoadTones(const ToneList& list, int channel, int line, DX_CAP* cpa,
              const ToneErrorReporter& report);

}  // namespace config

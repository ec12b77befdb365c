// The list of back ends: a new back end adds its provider here, one line.
#include "linectl/back_ends.h"

#include "audio/wave_line.h"
#include "dialogic/dialogic.h"
#include "linectl/instance.h"
#include "simulator/simulator.h"
#include "tapi/tapi.h"

namespace qrvlx {

namespace {

// The sound card serves the control that holds it on line 0 as well as line 1.
void ProvideSoundCardOperations() { audio::ProvideWaveOperations(&SoundCardOwner); }

constexpr void (*kBackEndProviders[])() = {
    &dialogic::ProvideDialogicOperations,
    &ProvideSoundCardOperations,
    // After the sound card: the simulated line's operations share its "Wave" table.
    &simulator::ProvideSimulatorOperations,
    &tapi::ProvideTapiOperations,
};

}  // namespace

void ProvideBackEnds() {
  for (auto provide : kBackEndProviders) provide();
}

}  // namespace qrvlx

// Installs the IPLink VoIP layer at the first instance's start: the layer's calls for
// the Dialogic back end, its log writer and level, and its resource count for the
// board scan.
#pragma once

namespace qrvlx {

// detailed: log level 2 (verbose start-up or LogForce), else the layer's default.
void InstallVoipLayer(bool detailed);

}  // namespace qrvlx

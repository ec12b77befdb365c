// The board scan: builds the device map from the boards the runtime reports when
// the settings give no map.
//
// Voice lines and interface lines are numbered separately, each from 1. Every voice
// board gives a VOX entry for its channels, and an LSI entry for the same lines when
// its channels have an analog network interface (a FAX entry when they are fax
// capable). Every digital board gives a DTI entry for the next interface lines, or an
// ISDN entry when it refuses the board-mode query. IPLink resources come last.
#pragma once

#include "config/device_map.h"

namespace config {

// Scans into the process-wide map (which it clears first) and returns the number of
// analog/DTI, ISDN and IPLink lines found.
int DxScanForBoards();

// The same into any map.
int ScanBoardsInto(DeviceMap& map);

// The IPLink layer tells the scan how many resources it has; without it there are
// none. The function returns the resource count (0 when none).
using IPLinkResourceCounter = int (*)();
void SetIPLinkResourceCounter(IPLinkResourceCounter counter);

}  // namespace config

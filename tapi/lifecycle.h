// TAPI for the process and the one line it can open (private to the back end).
#pragma once

#include <cstdint>

namespace qrvlx::tapi {

// Opens a TAPI device as the process's line: versions, capabilities, lineOpen (with
// the media modes it accepts one by one when it refuses them all at once), status
// messages and the line's wave devices. A failure shuts TAPI down.
bool TapiOpenLine(std::int32_t device);

// Drops the current call and closes the open line.
void TapiCloseLine();

}  // namespace qrvlx::tapi

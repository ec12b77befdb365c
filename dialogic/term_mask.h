// Names of the runtime's termination reasons, as the event handlers log them.
#pragma once

#include <string>

namespace dialogic {

// " TermMask=0x%x " followed by the reason's name padded to 11 ("%-11s "), or
// "Default 0x%lx " for a mask that is not one single known reason.
std::string TermMaskText(long mask);

// Name of one reason ("TM_EOD"), or nullptr when the mask is not a known single reason.
const char* TermMaskName(long mask);

}  // namespace dialogic

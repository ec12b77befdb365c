// Texts of runtime errors in the Dialogic back end's messages.
#pragma once

#include <string>

namespace dialogic {

// "Dialogic error #%d, %s : '%s'" with the voice error's name and description, or
// "Dialogic error #%d (unknown)".
std::string DialogicErrorText(long error);

}  // namespace dialogic

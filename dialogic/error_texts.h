// Texts of file errors and runtime errors in the Dialogic back end's messages.
#pragma once

#include <string>

namespace dialogic {

// "2 File not found" for the numbers 0 to 36, "%d Network error" for 50 to 88,
// "%d (Unknown DOS error)" for any other.
std::string FileErrorText(int error);

// "Dialogic error #%d, %s : '%s'" with the voice error's name and description, or
// "Dialogic error #%d (unknown)".
std::string DialogicErrorText(long error);

}  // namespace dialogic

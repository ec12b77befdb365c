// The keys of a telephone keypad as the simulator presses them: 0-9, *, # and A-D.
#pragma once

#include <string>
#include <string_view>

namespace dialette {

// True for a key; lower-case a-d count as A-D.
bool IsKey(char c);
// True when every character is a key.
bool AreKeys(std::string_view text);
// The text with a-d made A-D.
std::string UpperKeys(std::string_view text);

}  // namespace dialette

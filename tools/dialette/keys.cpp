// The telephone keypad's keys.
#include "tools/dialette/keys.h"

#include <algorithm>

namespace dialette {

bool IsKey(char c) {
  return (c >= '0' && c <= '9') || c == '*' || c == '#' || (c >= 'A' && c <= 'D') || (c >= 'a' && c <= 'd');
}

// An empty text counts as all keys.
bool AreKeys(std::string_view text) { return std::ranges::all_of(text, IsKey); }

std::string UpperKeys(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Only a-d change; every other character is copied as it is.
    if (c >= 'a' && c <= 'd') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace dialette

// The texts of the file layer's error numbers, as the line's messages quote them.
#pragma once

#include <string>

namespace qrvlx {

// "2 File not found" for the numbers 0 to 36, "%d Network error" for 50 to 88,
// "%d (Unknown DOS error)" for any other.
std::string FileErrorText(int error);

}  // namespace qrvlx

// Helpers of the control's method files: printf-style formatting into a string.
#pragma once

#include <string>

namespace verbsapi {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace verbsapi

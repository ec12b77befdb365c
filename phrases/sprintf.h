// printf-style formatting into a std::string, for texts given in printf form.
#pragma once

#include <cstdarg>
#include <string>

namespace qrvlx {

std::string Sprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string VSprintf(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

}  // namespace qrvlx

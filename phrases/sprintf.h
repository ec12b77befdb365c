// printf-style formatting into a std::string, for texts given in printf form.
#pragma once

#include <string>

namespace qrvlx {

std::string Sprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace qrvlx

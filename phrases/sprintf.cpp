// printf-style formatting into a std::string.
#include "phrases/sprintf.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace qrvlx {

std::string VSprintf(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  const int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  if (size > 0) {
    std::vector<char> buffer(std::size_t(size) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    text.assign(buffer.data(), std::size_t(size));
  }
  return text;
}

std::string Sprintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = VSprintf(format, args);
  va_end(args);
  return text;
}

}  // namespace qrvlx

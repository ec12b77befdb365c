// printf-style formatting into a std::string.
#include "phrases/sprintf.h"

#include <array>
#include <cstdarg>
#include <cstdio>

namespace qrvlx {

std::string VSprintf(const char* format, va_list args) {
  // Most texts fit the stack buffer: formatted once. A longer one is formatted again
  // into a string of its size.
  std::array<char, 256> buffer;
  va_list copy;
  va_copy(copy, args);
  const int size = std::vsnprintf(buffer.data(), buffer.size(), format, copy);
  va_end(copy);
  if (size <= 0) return {};
  if (std::size_t(size) < buffer.size()) return std::string(buffer.data(), std::size_t(size));
  std::string text(std::size_t(size), '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, args);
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

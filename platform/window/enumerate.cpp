// Every window of a class across the root, read from the published window entries.
#include "platform/window/enumerate.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/window/published.h"

namespace platform {
namespace {

bool SameClass(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

std::vector<HWND> FindWindowsOfClass(std::string_view class_name) {
  std::vector<HWND> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(window_internal::PublishedWindowsDir(), ec)) {
    // The table tells whether each lives, without asking owners that may be
    // stopped; entries of dead owners are removed on the way.
    const auto window = window_internal::LivePublishedWindow(entry.path());
    if (window && SameClass(window->class_name, class_name)) found.push_back(window->hwnd);
  }
  std::ranges::sort(found);
  return found;
}

}  // namespace platform

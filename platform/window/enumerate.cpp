// Every window of a class across the root, read from the published window entries.
#include "platform/window/enumerate.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/window/internal.h"
#include "platform/window/window.h"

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
    unsigned pid = 0, id = 0;
    if (std::sscanf(entry.path().filename().c_str(), "%u.%u", &pid, &id) != 2) continue;
    std::ifstream in(entry.path());
    std::string cls;
    if (!std::getline(in, cls) || !SameClass(cls, class_name)) continue;
    const HWND hwnd = (static_cast<HWND>(pid) << 32) | id;
    // A stopped process cannot answer whether its window lives: it is listed as it
    // stands, rather than the caller waiting until the process goes on.
    if (window_internal::ProcessStopped(pid) || IsWindow(hwnd)) {
      found.push_back(hwnd);
    } else if (WindowProcessId(hwnd) != static_cast<std::uint32_t>(::getpid())) {
      // The owner died without removing its entry. (An entry of this process that is
      // not a window is one being created or destroyed right now: left alone.)
      std::filesystem::remove(entry.path(), ec);
    }
  }
  std::ranges::sort(found);
  return found;
}

}  // namespace platform

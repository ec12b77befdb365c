// The root's table of windows: one entry per window of every process, so that
// other processes can find a window by class and tell whether it lives without
// asking its owner (which may be stopped, hung or gone).
//
// Each entry is a file "<pid>.<id>" under <root>/window/wnd holding three lines:
// the class name, the title (line breaks made spaces) and the owner's start time
// (field 22 of /proc/<pid>/stat, in clock ticks since boot). The start time tells
// a live owner from a process that took a dead owner's id. An owner removes its
// entries when its windows or their thread end; the entries of a killed owner are
// removed by whoever finds them dead. Not for use outside platform/window.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/window/types.h"

#pragma GCC visibility push(hidden)
namespace platform::window_internal {

// The folder of the table (created when missing).
std::filesystem::path PublishedWindowsDir();

// Writes the entry of a window of this process; the entry's path, or empty when it
// could not be written.
std::filesystem::path PublishWindow(HWND hwnd, std::string_view class_name, std::string_view title);

// A window of the table, as its entry names it.
struct PublishedWindow {
  HWND hwnd = 0;
  std::string class_name;
  std::string title;
};
// The window named by an entry's path when its owner lives; nullopt for a path that
// is no entry or whose owner is gone, the latter's entry being removed on the way.
std::optional<PublishedWindow> LivePublishedWindow(const std::filesystem::path& entry);

// True when the table holds an entry for the window (its owner may have died since:
// this only looks whether the file is there).
bool HasPublishedEntry(HWND hwnd);
// True when another process's window is in the table and its owner lives.
bool PublishedWindowLives(HWND hwnd);

}  // namespace platform::window_internal
#pragma GCC visibility pop

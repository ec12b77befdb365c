// The root's table of windows: writing, reading and pruning its entries.
#include "platform/window/published.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "platform/kernel/root.h"
#include "platform/window/internal.h"
#include "platform/window/process_status.h"
#include "platform/window/queue.h"
#include "platform/window/window.h"

namespace platform::window_internal {
namespace {

std::filesystem::path TableDir() { return MachineRoot() / "window" / "wnd"; }

std::string EntryName(HWND hwnd) {
  char name[32];
  std::snprintf(name, sizeof name, "%u.%u", WindowProcessId(hwnd), static_cast<std::uint32_t>(hwnd));
  return name;
}

// The owner lives when a process of its id runs (or is stopped) and, where the
// entry recorded it, started when the owner did.
bool OwnerLives(std::uint32_t pid, std::optional<std::uint64_t> recorded_start) {
  const auto status = ReadProcessStatus(pid);
  if (!status || !IsRunningOrStopped(*status)) return false;
  return !recorded_start || *recorded_start == status->start_time;
}

}  // namespace

std::filesystem::path PublishedWindowsDir() {
  std::filesystem::path dir = TableDir();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return dir;
}

std::filesystem::path PublishWindow(HWND hwnd, std::string_view class_name, std::string_view title) {
  const std::filesystem::path dir = PublishedWindowsDir();
  const std::string name = EntryName(hwnd);
  // Written aside and renamed into place, so a reader never sees half an entry.
  // The name aside does not have the form of an entry name.
  const std::filesystem::path aside = dir / ("new." + name);
  const std::filesystem::path entry = dir / name;
  std::string shown(title);
  std::replace(shown.begin(), shown.end(), '\n', ' ');
  {
    std::ofstream out(aside, std::ios::trunc);
    out << class_name << '\n' << shown << '\n' << OwnStartTime() << '\n';
    out.close();
    if (!out) return {};
  }
  std::error_code ec;
  std::filesystem::rename(aside, entry, ec);
  if (ec) {
    std::filesystem::remove(aside, ec);
    return {};
  }
  return entry;
}

std::optional<PublishedWindow> LivePublishedWindow(const std::filesystem::path& entry) {
  unsigned pid = 0, id = 0;
  char rest = 0;
  if (std::sscanf(entry.filename().c_str(), "%u.%u%c", &pid, &id, &rest) != 2) return std::nullopt;
  PublishedWindow window;
  window.hwnd = (static_cast<HWND>(pid) << 32) | id;
  std::ifstream in(entry);
  if (!in) return std::nullopt;
  std::string start;
  std::getline(in, window.class_name);
  std::getline(in, window.title);
  std::getline(in, start);
  if (pid == ThisProcessId()) {
    // An entry of this process that is no window is one being made or destroyed
    // right now: left alone.
    if (!IsLocalWindow(window.hwnd)) return std::nullopt;
    return window;
  }
  std::optional<std::uint64_t> recorded_start;
  if (!start.empty()) recorded_start = std::strtoull(start.c_str(), nullptr, 10);
  if (!OwnerLives(pid, recorded_start)) {
    // The owner died without removing its entry, or another process took its id.
    std::error_code ec;
    std::filesystem::remove(entry, ec);
    return std::nullopt;
  }
  return window;
}

bool HasPublishedEntry(HWND hwnd) { return ::access((TableDir() / EntryName(hwnd)).c_str(), F_OK) == 0; }

bool PublishedWindowLives(HWND hwnd) { return LivePublishedWindow(TableDir() / EntryName(hwnd)).has_value(); }

}  // namespace platform::window_internal

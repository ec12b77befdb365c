// A machine-wide table of short names, shared by every process of the root.
//
// Backs the global atom table and the registered window messages: one file under
// <root>/window mapped into each process, changed under an flock on that file (and a
// mutex for the threads of one process). Slot i carries the id 0xC000 + i, a
// reference count and a name of at most 255 characters; names compare without
// regard to case. A slot whose count falls to 0 is free again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Compiled hidden: the table is the window core's own, not part of libqrvlx_platform.so's exports.
#pragma GCC visibility push(hidden)
namespace platform::window_internal {

class NameTable {
 public:
  // The table stored in <root>/window/<file>, opened for the current root.
  static NameTable& For(std::string_view file);

  // Adds a reference to the name (creating its slot); 0 when the table is full, the
  // name is empty or longer than 255 characters.
  std::uint16_t Add(std::string_view name);
  // The id of a name, or 0.
  std::uint16_t Find(std::string_view name);
  // The name of an id in use.
  std::optional<std::string> Name(std::uint16_t id);
  // Drops one reference; false when the id is not in use.
  bool Release(std::uint16_t id);

  NameTable(const NameTable&) = delete;
  NameTable& operator=(const NameTable&) = delete;
  ~NameTable();

 private:
  explicit NameTable(const std::string& path);
  struct Slot;
  Slot* Slots();
  std::uint32_t& SlotsTaken();

  int fd_ = -1;
  void* map_ = nullptr;
};

}  // namespace platform::window_internal
#pragma GCC visibility pop

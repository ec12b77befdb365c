// Global atoms and registered window messages over the machine-wide name tables.
#include "platform/window/atoms.h"

#include <cstring>

#include "platform/window/name_table.h"

namespace platform {
namespace {

using window_internal::NameTable;

NameTable& Atoms() { return NameTable::For("atoms.tbl"); }
NameTable& Messages() { return NameTable::For("messages.tbl"); }

// "#123" names the integer atom 123.
std::optional<ATOM> IntegerAtom(std::string_view text) {
  if (text.size() < 2 || text[0] != '#') return std::nullopt;
  unsigned value = 0;
  for (char c : text.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value >= 0xC000) return std::nullopt;
  }
  if (value == 0) return std::nullopt;
  return static_cast<ATOM>(value);
}

}  // namespace

ATOM GlobalAddAtom(std::string_view text) {
  if (auto integer = IntegerAtom(text)) return *integer;
  return Atoms().Add(text);
}

ATOM GlobalFindAtom(std::string_view text) {
  if (auto integer = IntegerAtom(text)) return *integer;
  return Atoms().Find(text);
}

ATOM GlobalDeleteAtom(ATOM atom) {
  if (atom != 0 && atom < 0xC000) return 0;
  return Atoms().Release(atom) ? 0 : atom;
}

std::optional<std::string> GlobalGetAtomName(ATOM atom) {
  if (atom == 0) return std::nullopt;
  if (atom < 0xC000) {
    // Built in two steps: GCC 12 at -O3 misreads operator+ on a literal as an
    // overlapping copy (-Wrestrict).
    std::string name = "#";
    name += std::to_string(atom);
    return name;
  }
  return Atoms().Name(atom);
}

UINT GlobalGetAtomName(ATOM atom, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  auto text = GlobalGetAtomName(atom);
  if (!text) {
    buffer[0] = '\0';
    return 0;
  }
  std::size_t n = std::min(text->size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, text->data(), n);
  buffer[n] = '\0';
  return static_cast<UINT>(n);
}

UINT RegisterWindowMessage(std::string_view name) {
  // Registered names live as long as the root: a second registration finds the
  // slot and adds a reference that is never dropped.
  NameTable& table = Messages();
  if (UINT id = table.Find(name); id != 0) return id;
  return table.Add(name);
}

}  // namespace platform

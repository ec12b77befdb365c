// Global atoms and registered window messages, machine-wide within the root.
//
// A global atom names a text of at most 255 characters with a 16-bit number that
// every process of the root reads back the same way: one process adds a text, posts
// the atom, and another reads the text and deletes the atom. Atoms are counted: each
// GlobalAddAtom of a text needs one GlobalDeleteAtom. A text "#n" (n below 0xC000)
// is the integer atom n and takes no slot.
//
// RegisterWindowMessage gives a name a message id in 0xC000..0xFFFF that is the same
// in every process of the root; names compare without regard to case.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/window/types.h"

namespace platform {

// 0 when the text is empty, too long or the table is full.
ATOM GlobalAddAtom(std::string_view text);
// 0 when no atom has that text.
ATOM GlobalFindAtom(std::string_view text);
// Returns 0 on success and the atom itself when it was not in use (as Windows does).
ATOM GlobalDeleteAtom(ATOM atom);
// Copies the text with its terminating zero; returns the number of characters
// copied (0 when the atom is unknown; a text cut to fit the buffer).
UINT GlobalGetAtomName(ATOM atom, char* buffer, int size);
std::optional<std::string> GlobalGetAtomName(ATOM atom);

// 0 when the name is empty or longer than 255 characters.
UINT RegisterWindowMessage(std::string_view name);

}  // namespace platform

// How a prompt-file declaration error reaches the user when no one else asked for
// it: the error box of the settings reader, which also writes the log.
#pragma once

#include <cstdint>
#include <string>

namespace qrvlx {

void IpfErrorBox(std::uint16_t code, const std::string& text);

}  // namespace qrvlx

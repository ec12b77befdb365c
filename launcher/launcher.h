// The launcher's one decision: is the product named on the command line installed?
#pragma once

#include <string_view>

namespace launcher {

// The key path buffer, terminator included; a longer path is not looked up.
inline constexpr std::size_t kKeyPathSize = 1024;

// Looks up HKEY_LOCAL_MACHINE\SOFTWARE\<command line> with trailing blanks cut.
// Found: returns 0 and starts nothing. Not found (or too long to look up): starts
// the setup program and returns 1, whether or not the start succeeded.
int Launch(std::string_view command_line);

}  // namespace launcher

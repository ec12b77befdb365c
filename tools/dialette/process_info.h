// What the simulator reads about an application's process from /proc.
#pragma once

#include <cstdint>
#include <string>

namespace dialette {

// The process's command name; empty when unknown.
std::string CommandName(std::uint32_t process);
// True while the process is stopped (Ctrl-Z, a debugger): it answers nothing then,
// so the simulator neither asks it nor posts to it.
bool Stopped(std::uint32_t process);

}  // namespace dialette

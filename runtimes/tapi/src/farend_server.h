// The far end's control socket, "tapi.farend", served by the process that holds the
// simulated lines.
#pragma once

#include <string>

namespace tapisim {

// Starts serving unless this process already does; another process that serves the
// socket keeps it (this process tries again with its next line).
void ServeFarEnd();

// One command of the far end's protocol and its reply line.
std::string ExecuteFarEndCommand(const std::string& command);

}  // namespace tapisim

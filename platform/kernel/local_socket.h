// Stream connections to a service of this machine root, named like every kernel
// object of the root (an abstract Unix socket). Abstract sockets carry no file
// permissions, so anyone on the machine could take a name first: a connection is kept
// only when the process serving it runs as this user or as root.
#pragma once

#include <string_view>

namespace platform {

// Connects to the root's stream socket of kind "sock" and the given name. Returns
// the descriptor (close-on-exec), or -1 with errno set: the system's reason, or
// EPERM when another user serves the name.
int ConnectLocalService(std::string_view name);

}  // namespace platform

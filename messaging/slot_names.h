// The four mailslot names of the request protocol (line numbers as "%03d").
#pragma once

#include <string>

namespace qrvlx::messaging {

// Requests to a line and asynchronous replies to it; owned by the control that
// holds the line.
std::string LineAsyncSlotName(int line);  // "\\.\mailslot\Quorvel\Async\Line%03d"
// A line's synchronous replies; exists only while one of its requests waits.
std::string LineSyncSlotName(int line);   // "\\.\mailslot\Quorvel\Line%03d"
// Requests to the hub and asynchronous replies to it; owned by the hub.
inline constexpr const char* kHubAsyncSlotName = "\\\\.\\mailslot\\Quorvel\\Async\\QuorHub";
// The hub's synchronous replies; exists only while one of its requests waits.
inline constexpr const char* kHubSyncSlotName = "\\\\.\\mailslot\\Quorvel\\QuorHub";

}  // namespace qrvlx::messaging

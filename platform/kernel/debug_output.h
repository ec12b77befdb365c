// Debug output: the text a program or a platform service leaves for its developer
// (what a debugger's output window shows). Each text goes to standard error, or to
// the sink a program or test installs in its place.
#pragma once

#include <functional>
#include <string_view>

namespace platform {

void OutputDebugString(std::string_view text);

using DebugOutputSink = std::function<void(std::string_view text)>;
// Puts `sink` in force (an empty one restores standard error); returns the one before.
DebugOutputSink SetDebugOutputSink(DebugOutputSink sink);

}  // namespace platform

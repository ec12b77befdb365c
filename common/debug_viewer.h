// The sending side of the debug viewer link (internal to the log writer).
#pragma once

namespace debug_viewer {

// Sends one text to the viewer window; false when no viewer can be found, after
// which the caller stops sending for the rest of the process.
bool Send(const char* text);

}  // namespace debug_viewer

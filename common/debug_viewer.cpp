// The debug viewer link.
//
// This build has no machine-wide window registry to look the viewer's window up
// in, so the look-up of the "KDWINCLASS" window always fails and debug output
// switches itself off after the first text, which is what happens on a machine
// where no viewer runs.
#include "common/debug_viewer.h"

namespace debug_viewer {
namespace {

// Finds the viewer window of class "KDWINCLASS"; none is reachable in this build.
bool FindViewerWindow() { return false; }

}  // namespace

bool Send(const char* /*text*/) { return FindViewerWindow(); }

}  // namespace debug_viewer

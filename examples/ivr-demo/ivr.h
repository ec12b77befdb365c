// The demo bank's call flow on one line control.
#pragma once

#include "demo.h"
#include <qrvlx/qrvlx.h>

namespace demo {

// How the application tells the caller's side what it has just done: the scripted
// caller acts on it, a person at the terminal is told what to do.
using CueFunction = void (*)(void* context, const char* cue);

// Runs the application on line 1 until the call is over. Returns 0 when every step
// succeeded.
int RunIvr(const Options& options, const Paths& paths, CueFunction cue, void* cueContext);

}  // namespace demo

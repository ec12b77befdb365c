// Saving, clearing and restoring the binding layer's trace byte.
#include "dialogic/trace_guard.h"

namespace dialogic {

TraceFlagsOff::TraceFlagsOff() : saved_(DialAPISetTraceFlags(0)) {}
TraceFlagsOff::~TraceFlagsOff() { DialAPISetTraceFlags(saved_); }

}  // namespace dialogic

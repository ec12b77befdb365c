// Switches the binding layer's call tracing off for a scope: the event handlers fetch
// the event untraced and restore the trace byte afterwards.
#pragma once

#include "dialogic/dx_runtime.h"

namespace dialogic {

class TraceFlagsOff {
 public:
  TraceFlagsOff();
  ~TraceFlagsOff();
  TraceFlagsOff(const TraceFlagsOff&) = delete;
  TraceFlagsOff& operator=(const TraceFlagsOff&) = delete;

 private:
  unsigned char saved_ = 0;
};

}  // namespace dialogic

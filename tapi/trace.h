// Writing TAPI calls into the log.
#pragma once

#include "channels/line_owner.h"

namespace qrvlx::tapi {

// Start-up and line opening: "<call>=OK" only with LogStartup, any other result as
// "*ERROR* <call>=<error name>".
void TapiSetupTrace(long result, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Calls made for a control: a failure as "*ERROR* <call> = 0x%lx : '<name>'"; a request
// id as "<call>=RequestID 0x%lx" and success as "<call>=OK", both only with LogForce or
// the control's Log level 1 or 2.
void TapiTrace(LineOwner* control, long result, const char* format, ...) __attribute__((format(printf, 3, 4)));

// The "%s" of "... Error = 0x%lx : '%s'": a result printed as its 32-bit value.
inline unsigned long ResultBits(long result) { return static_cast<unsigned long>(static_cast<std::uint32_t>(result)); }

}  // namespace qrvlx::tapi

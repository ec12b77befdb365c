// Device parameters by ParameterID: operations 61 to 64 of the "Win32" and "IPLink"
// tables, and 61 and 62 of the "Undefined" table (T1/E1 board parameters are written
// and read before any line is assigned, with PhoneLine 0).
//
// The id's entry (device_param_table.h) chooses the target: the voice channel, the
// voice board, every T1/E1 board, the ISDN line device, a field of the line's
// call-progress or call-setup block, the voice channel's status, or the IPLink device.
// Each operation returns 0 or the error number it has reported through the control.
#pragma once

#include <string>

#include "channels/dxapi.h"

namespace dialogic {

qrvlx::Status GetNumericParameter(qrvlx::LineOwner* control, int line, long id, long* value);
qrvlx::Status SetNumericParameter(qrvlx::LineOwner* control, int line, long id, long value);
qrvlx::Status GetStringParameter(qrvlx::LineOwner* control, int line, long id, std::string* text);
qrvlx::Status SetStringParameter(qrvlx::LineOwner* control, int line, long id, const char* text);

// Error numbers of the setters and getters.
inline constexpr unsigned kErrSetParameter = 20120;
inline constexpr unsigned kErrGetParameter = 20121;

}  // namespace dialogic

// Opening and closing the Dialogic devices of a line: the device part of Assign and
// UnAssign, the voice channel (OpenVox) and the board device.
//
// Each function reports its own failure through the control and returns the error
// number; a device it was opening is closed again before it returns. Devices opened
// by earlier steps are released by the UnAssign that follows a failed Assign.
#pragma once

#include <string>

#include "channels/dxapi.h"

namespace dialogic {

// Device names of a line from the device map: the voice channel ("%sC%d"), the
// interface ("%sC%d" analog, "%sT%d" otherwise), the board (the voice entry's base
// name), and the interface entry's device type (0 when the line has none).
struct LineDeviceNames {
  std::string Voice;
  std::string Interface;
  std::string Board;
  int InterfaceType = 0;
};
LineDeviceNames DeviceNamesOfLine(int line);

// The device part of Assign: voice channel (with AutoRoute), interface by type, board
// device (not for IPLink), the default route (with AutoRoute), PrepareTermEvent.
qrvlx::Status AssignDevices(qrvlx::LineOwner* control, int line);
// The device part of UnAssign; never fails (failures are logged).
void UnAssignDevices(int line);

// Opens the voice channel of `voxLine` (0: the line's own) as the line's VoiceDevice.
qrvlx::Status OpenVox(qrvlx::LineOwner* control, int line, int voxLine = 0);
void CloseVox(int line);
qrvlx::Status OpenBoardDevice(qrvlx::LineOwner* control, int line);

qrvlx::Status AssignLSI(qrvlx::LineOwner* control, int line);
qrvlx::Status AssignDTI(qrvlx::LineOwner* control, int line);
qrvlx::Status AssignISDN(qrvlx::LineOwner* control, int line);
qrvlx::Status AssignIPLink(qrvlx::LineOwner* control, int line);

// The spare handle: on some platforms the first voice, analog or T1/E1 device opened
// in a process is opened a second time and held for the process's life. Linux drivers
// need no such handle, so it is off unless switched on.
void SetSpareHandleWanted(bool on);
int SpareVoxHandle();

}  // namespace dialogic

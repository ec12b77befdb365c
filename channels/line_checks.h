// The line checks the back ends run before they touch a device, and the table-level
// line queries (IsLineAssigned, GetHandle) that the channel layer provides.
#pragma once

#include <cstdint>

#include "channels/dxapi.h"

namespace qrvlx {

inline constexpr unsigned kErrInvalidLine = 20061;
inline constexpr unsigned kErrNoVox = 20131;
inline constexpr unsigned kErrNoDeviceId = 20073;
inline constexpr unsigned kErrNotAssigned = 20074;
inline constexpr unsigned kErrAnotherHasLine = 20072;
inline constexpr unsigned kErrNoBoards = 20070;

inline constexpr const char* kNoBoardsText =
    "No configured Dialogic boards were found in your computer. Make sure the Dialogic "
    "Drivers are installed and running (or Dialette is running) before running this "
    "application.";

struct CheckedDevice {
  std::int32_t handle = 0;      // the device handle the check selected
  std::int32_t deviceType = 0;  // the line's device types (config/device_map.h bits)
};

// Dialogic: the line's interface device (LSI, DTI, ISDN or IPLink by device type).
// Returns 0 and fills `out`, or the reported error number (20061).
Status CheckLine(LineOwner* control, int line, CheckedDevice* out = nullptr);
// Dialogic: the line's voice device (20061 or 20131).
Status CheckVox(LineOwner* control, int line, CheckedDevice* out = nullptr);
// TAPI: line within 1..NrScChannels and equal to the open TAPI line.
Status CheckTapiLine(LineOwner* control, int line, int openLine);

// Operation 66 of "Win32"/"IPLink": tests "Quorvel Port %d Mutex" for existence.
Status DxIsLineAssigned(LineOwner* control, int line, int* assigned);
// Operation 66 of "Wave": never assigned.
Status WaveIsLineAssigned(LineOwner* control, int line, int* assigned);
// Operation 66 of "TAPI": tests "Quorvel TAPI%d Mutex".
Status TapiIsLineAssigned(LineOwner* control, int line, int* assigned);

// Operation 68 of "Win32"/"IPLink": the handle of a type, -1 on error.
long DxGetHandle(LineOwner* control, int line, long handleType);

}  // namespace qrvlx

// The IPLink resources of the DM3 boards: counted once per process, and the map from a
// device number (1-based across all boards) to a board and an instance on it.
#pragma once

namespace voip {

// The total; 0 and last error 27000 when the runtime has no DM3 family. Later calls
// return the first count.
int CountResources();
// False when the device number is beyond the boards' resources.
[[nodiscard]] bool MapDeviceNumber(int device_number, unsigned& board, unsigned& instance);

}  // namespace voip

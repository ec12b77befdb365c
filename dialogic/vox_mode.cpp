// VOX and WAVE file types as the board sees them.
#include "dialogic/vox_mode.h"

namespace dialogic {

// The A-law flag is ORed in only for the companded types 2 and 3, so type 3 with alaw gives
// 0x4120; type 1 and every other value ignore the flag.
unsigned short VoxModeWord(int vox_type, bool alaw) {
  const unsigned short law = alaw ? 0x20 : 0;
  switch (vox_type) {
    case 1: return 0x4000;
    case 2: return static_cast<unsigned short>(0x2100 | law);
    case 3: return static_cast<unsigned short>(0x4100 | law);
    default: return 0x2000;
  }
}

// Any value outside 1 to 3 falls back to 3000, the same as type 0.
int VoxBytesPerSecond(int vox_type) {
  switch (vox_type) {
    case 1: return 4000;
    case 2: return 6000;
    case 3: return 8000;
    default: return 3000;
  }
}

// Seconds turn into an offset as seconds times this rate, so 10 seconds of file type 9 gives 80000
// bytes; type 16 and any unlisted type give 3000.
int BoardBytesPerSecond(int file_type) {
  switch (file_type) {
    case 0: return 3000;
    case 1: case 17: return 4000;
    case 2: case 4: case 8: case 12: return 6000;
    case 3: case 5: case 9: case 13: return 8000;
    case 6: case 10: case 14: return 11000;
    case 7: case 11: case 15: return 22000;
    case 16: return 3000;
    default: return 3000;
  }
}

}  // namespace dialogic

// What a VOX file type means to the board: the play/record mode word and the bytes per
// second used to turn seconds into file offsets.
#pragma once

namespace dialogic {

// Mode word of a VoxType (0: ADPCM 6 kHz, 1: ADPCM 8 kHz, 2/3: 8-bit companded 6/8 kHz;
// any other value counts as 0); A-law adds 0x20 to the companded types. EV_ASYNC and
// the beep bit are added by the caller.
unsigned short VoxModeWord(int vox_type, bool alaw);

// Bytes per second of a VoxType (3000, 4000, 6000, 8000).
int VoxBytesPerSecond(int vox_type);

// Bytes per second of a file type for board offsets: the VOX types as above, and 6000,
// 8000, 11000, 22000 or 4000 for the WAVE types.
int BoardBytesPerSecond(int file_type);

}  // namespace dialogic

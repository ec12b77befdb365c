// File type codes and the formats they stand for.
//
// One small integer names a voice-file layout everywhere in the system (the
// VoxFileType property, the VoxType and FileType arguments): 0 to 3 are headerless VOX
// files, 4 to 17 WAVE files. This header gives the sample and byte rate of every code
// and the mapping from a code to the converter's VoxFormat and sound-card rate.
#pragma once

#include <cstdint>

namespace audio {

// File type codes with a fixed meaning outside the rate table.
inline constexpr int kVoxTypeAdpcm6k = 0;
inline constexpr int kVoxTypeAdpcm8k = 1;
inline constexpr int kVoxTypeCompanded6k = 2;
inline constexpr int kVoxTypeCompanded8k = 3;
inline constexpr int kFileTypeWaveOki6k = 16;
inline constexpr int kFileTypeWaveOki8k = 17;
inline constexpr int kFileTypeUseProp = 18;  // "UseProp": take the property's value
inline constexpr int kFileTypeUndef = 19;    // "Undef"

// Sample rate of a file type: 6000 or 8000 for VOX types, 6000/8000/11000/22000 for
// the WAVE types 4 to 15, 6000 or 8000 for 16 and 17. Any other code counts as code 0.
[[nodiscard]] int FileTypeSampleRate(int fileType);

// Bytes per second of file data, used to turn a skip in seconds into a file offset:
// half the sample rate for 4-bit ADPCM (codes 0, 1, 16, 17), the rate otherwise.
[[nodiscard]] int FileTypeBytesPerSecond(int fileType);

// True for the headerless VOX codes 0 to 3.
[[nodiscard]] constexpr bool IsVoxFileType(int fileType) { return fileType >= 0 && fileType <= 3; }

// The converter's format record.
struct VoxFormat {
  int rateCode = 1;  // 1 or 2; only validated
  int coding = 1;    // kCodingAdpcm or kCodingByte
  int law = 1;       // kLawLinear, kLawAlaw or kLawMulaw
};

inline constexpr int kCodingAdpcm = 1;  // 4-bit ADPCM, two samples per byte
inline constexpr int kCodingByte = 2;   // 8-bit samples, one per byte
inline constexpr int kLawLinear = 1;
inline constexpr int kLawAlaw = 2;
inline constexpr int kLawMulaw = 3;

// What the sound card needs to play or record a VOX file of some type.
struct VoxDeviceFormat {
  int deviceRate = 6000;  // rate the 8-bit PCM device is opened with
  VoxFormat format;
};

// Mapping from file type to device rate and VoxFormat: 1 is ADPCM at 8000, 2 and 3 are
// companded at 6000 and 8000 (A-law when aLawVoxOnWave, else mu-law), 0 and every
// other code are ADPCM at 6000.
[[nodiscard]] VoxDeviceFormat VoxFormatForFileType(int fileType, bool aLawVoxOnWave);

}  // namespace audio

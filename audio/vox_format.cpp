// File type codes: rates, byte rates and the VOX format mapping.
#include "audio/vox_format.h"

#include <array>

namespace audio {

namespace {

// Indexed by file type 0 to 17; anything else falls back to entry 0.
constexpr std::array<int, 18> kSampleRate = {
    6000, 8000, 6000, 8000,          // VOX
    6000, 8000, 11000, 22000,        // WAVE linear PCM
    6000, 8000, 11000, 22000,        // WAVE mu-law
    6000, 8000, 11000, 22000,        // WAVE A-law
    6000, 8000};                     // WAVE OKI ADPCM

constexpr bool IsAdpcm(int fileType) {
  return fileType == 0 || fileType == 1 || fileType == 16 || fileType == 17;
}

constexpr int Normalise(int fileType) {
  return fileType >= 0 && fileType < static_cast<int>(kSampleRate.size()) ? fileType : 0;
}

}  // namespace

int FileTypeSampleRate(int fileType) { return kSampleRate[Normalise(fileType)]; }

int FileTypeBytesPerSecond(int fileType) {
  const int type = Normalise(fileType);
  return IsAdpcm(type) ? kSampleRate[type] / 2 : kSampleRate[type];
}

VoxDeviceFormat VoxFormatForFileType(int fileType, bool aLawVoxOnWave) {
  const int companded = aLawVoxOnWave ? kLawAlaw : kLawMulaw;
  switch (fileType) {
    case 1:
      return {8000, {2, kCodingAdpcm, kLawLinear}};
    case 2:
      return {6000, {1, kCodingByte, companded}};
    case 3:
      return {8000, {1, kCodingByte, companded}};
    default:
      return {6000, {1, kCodingAdpcm, kLawLinear}};
  }
}

}  // namespace audio

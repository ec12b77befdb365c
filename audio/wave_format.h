// WAVE format records: the 18-byte format record, format tags and their names, the
// format a recording is written with, the log description of a format, and the
// classification a telephony board needs to play a WAVE file.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "audio/wave_errors.h"

namespace audio {

inline constexpr uint16_t kWaveTagPcm = 1;
inline constexpr uint16_t kWaveTagAlaw = 6;
inline constexpr uint16_t kWaveTagMulaw = 7;
inline constexpr uint16_t kWaveTagOkiAdpcm = 0x17;

// The format record as read from or written to a file (little-endian, 18 bytes; the
// header of a recording carries only the first 16).
struct WaveFormat {
  uint16_t wFormatTag = 0;
  uint16_t nChannels = 0;
  uint32_t nSamplesPerSec = 0;
  uint32_t nAvgBytesPerSec = 0;
  uint16_t nBlockAlign = 0;
  uint16_t wBitsPerSample = 0;
  uint16_t cbSize = 0;

  friend bool operator==(const WaveFormat&, const WaveFormat&) = default;
};

inline constexpr size_t kWaveFormatSize = 18;

std::array<uint8_t, kWaveFormatSize> WaveFormatBytes(const WaveFormat& format);
// Missing bytes (a short record) read as zero.
WaveFormat WaveFormatFromBytes(std::span<const uint8_t> bytes);

// "PCM", "ALAW", "MULAW", "OKI_ADPCM", or "0x%02x" of any other tag.
std::string WaveTagName(uint16_t tag);

// The format a recording is written with: one channel, the rate, average bytes per
// second = rate (rate / 2 for OKI ADPCM), block alignment 1, 8 bits (4 for OKI
// ADPCM), cbSize 0. RecordFormat(kWaveTagPcm, rate) is also the device format the
// sound card plays VOX data and tones with.
WaveFormat RecordFormat(uint16_t tag, uint32_t rate);

// One log line "<prefix>: Tag=0x%x=<name> <rate> Hz" with " AvgBytes/sec=", " Bits/sample=",
// " Chans=" and " cbSize=" added where they differ from the plain 8-bit mono record,
// and a line end.
std::string DescribeWaveFormat(std::string_view prefix, const WaveFormat& format);

// Tag and rate a file type records with.
struct WaveRecordSpec {
  uint16_t tag = kWaveTagPcm;
  uint32_t rate = 6000;
  friend bool operator==(const WaveRecordSpec&, const WaveRecordSpec&) = default;
};

// Mapping of the RecordWaveOnWave method: tag 1 for types 4-7, 7 for 8-11, 6 for
// 12-15, 0x17 for every other type; the file type's sample rate (11000, 22000 as such).
WaveRecordSpec RecordWaveOnWaveSpec(int fileType);

// Mapping of the sound-card back end's record-WAVE operation: 4, 5, 6 are PCM at 6000,
// 8000, 11025; 8, 9, 10 mu-law and 12, 13, 14 A-law at those rates; 16 and 17 OKI ADPCM
// at 6000 and 8000. Anything else is error 20999 "Invalid Wave FileType=%d".
std::expected<WaveRecordSpec, WaveError> WaveBackEndRecordSpec(int fileType);

// Board classification (the board runtime's DX_XPB fields, with its numbers).
inline constexpr uint16_t kFileFormatVox = 1;
inline constexpr uint16_t kFileFormatWave = 2;
inline constexpr uint16_t kDataFormatDialogicAdpcm = 1;
inline constexpr uint16_t kDataFormatAlaw = 3;
inline constexpr uint16_t kDataFormatMulaw = 7;
inline constexpr uint16_t kDataFormatPcm = 8;
inline constexpr uint32_t kDrt6kHz = 48;
inline constexpr uint32_t kDrt8kHz = 64;
inline constexpr uint32_t kDrt11kHz = 88;

struct BoardWaveFormat {
  uint16_t wFileFormat = kFileFormatWave;
  uint16_t wDataFormat = 0;
  uint32_t nSamplesPerSec = 0;  // rate class, kDrt6kHz / kDrt8kHz / kDrt11kHz
  uint16_t wBitsPerSample = 0;
  friend bool operator==(const BoardWaveFormat&, const BoardWaveFormat&) = default;
};

// Classifies a tag and rate: rates 6000, 7350, 8000, 11000, 11025 and the four tags
// only (checked in that order); otherwise error 20024 "Unsupported WAVE format.
// nSamplesPerSec = %d" or "Unsupported WAVE format. wFormatTag = %d". Channel count,
// bits per sample and cbSize are not examined.
std::expected<BoardWaveFormat, WaveError> ClassifyForBoard(uint16_t tag, uint32_t rate);

// The board format a WAVE recording of the given tag and rate is made with: tag 6 is
// A-law, 7 mu-law, 0x17 Dialogic ADPCM with 4 bits, anything else linear PCM, 8 bits
// but for ADPCM; rate 8000 is DRT_8KHZ, 11000 DRT_11KHZ, any other rate (6000, 22000)
// DRT_6KHZ.
BoardWaveFormat BoardRecordFormat(const WaveRecordSpec& spec);

// "DATA_FORMAT_PCM" ..., "DRT_8KHZ" ...; "UNKNOWN" for other values.
const char* BoardDataFormatName(uint16_t dataFormat);
const char* BoardRateClassName(uint32_t rateClass);

}  // namespace audio

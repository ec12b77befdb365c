// WAVE format records, tag names, record mappings and board classification.
#include "audio/wave_format.h"

#include <cstdio>

namespace audio {

namespace {

// Converts WAVE format records between the 18-byte little-endian file layout and WaveFormat, names
// tags, builds the record a recording is written with and a log line for a record, maps file-type
// numbers to a tag and rate, and turns a tag and rate into board codes. The four byte helpers are
// the only place byte order is handled, and WaveFormatBytes and WaveFormatFromBytes use the same
// offsets 0, 2, 4, 8, 12, 14, 16. RecordWaveOnWaveSpec never fails and falls back to OKI ADPCM,
// while WaveBackEndRecordSpec returns an error for any unlisted type.
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The top byte is widened to uint32_t before the 24-bit shift; left as int, a byte of 0x80 or more
// would shift into the sign bit.
uint32_t Get32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

std::array<uint8_t, kWaveFormatSize> WaveFormatBytes(const WaveFormat& f) {
  std::array<uint8_t, kWaveFormatSize> b{};
  Put16(&b[0], f.wFormatTag);
  Put16(&b[2], f.nChannels);
  Put32(&b[4], f.nSamplesPerSec);
  Put32(&b[8], f.nAvgBytesPerSec);
  Put16(&b[12], f.nBlockAlign);
  Put16(&b[14], f.wBitsPerSample);
  Put16(&b[16], f.cbSize);
  return b;
}

// Input is copied into a zeroed 18-byte buffer, so a 16-byte record yields cbSize 0 and bytes past
// the 18th are ignored.
WaveFormat WaveFormatFromBytes(std::span<const uint8_t> bytes) {
  std::array<uint8_t, kWaveFormatSize> b{};
  for (size_t i = 0; i < bytes.size() && i < b.size(); ++i) b[i] = bytes[i];
  return {Get16(&b[0]), Get16(&b[2]), Get32(&b[4]), Get32(&b[8]),
          Get16(&b[12]), Get16(&b[14]), Get16(&b[16])};
}

std::string WaveTagName(uint16_t tag) {
  switch (tag) {
    case kWaveTagPcm:
      return "PCM";
    case kWaveTagAlaw:
      return "ALAW";
    case kWaveTagMulaw:
      return "MULAW";
    case kWaveTagOkiAdpcm:
      return "OKI_ADPCM";
    default: {
      char text[16];
      // Two hex digits at least: tag 2 gives "0x02", tag 0x1234 gives "0x1234".
      std::snprintf(text, sizeof text, "0x%02x", tag);
      return text;
    }
  }
}

WaveFormat RecordFormat(uint16_t tag, uint32_t rate) {
  const bool oki = tag == kWaveTagOkiAdpcm;
  // RecordFormat(0x17, 8000) gives 4000 average bytes per second and 4 bits; RecordFormat(7, 8000)
  // gives 8000 and 8 bits; block alignment is 1 in both.
  return {tag, 1, rate, oki ? rate / 2 : rate, 1, static_cast<uint16_t>(oki ? 4 : 8), 0};
}

std::string DescribeWaveFormat(std::string_view prefix, const WaveFormat& f) {
  char part[128];
  std::snprintf(part, sizeof part, ": Tag=0x%x=%s %ld Hz", f.wFormatTag,
                WaveTagName(f.wFormatTag).c_str(), static_cast<long>(f.nSamplesPerSec));
  std::string line(prefix);
  line += part;
  // Each extra field is printed only where it differs from plain 8-bit mono, whose average bytes
  // per second equal the rate.
  if (f.nAvgBytesPerSec != f.nSamplesPerSec) {
    std::snprintf(part, sizeof part, " AvgBytes/sec=%ld", static_cast<long>(f.nAvgBytesPerSec));
    line += part;
  }
  if (f.wBitsPerSample != 8) {
    std::snprintf(part, sizeof part, " Bits/sample=%d", f.wBitsPerSample);
    line += part;
  }
  if (f.nChannels != 1) {
    std::snprintf(part, sizeof part, " Chans=%d", f.nChannels);
    line += part;
  }
  if (f.cbSize != 0) {
    std::snprintf(part, sizeof part, " cbSize=%d", f.cbSize);
    line += part;
  }
  line += '\n';
  return line;
}

WaveRecordSpec RecordWaveOnWaveSpec(int fileType) {
  uint16_t tag = kWaveTagOkiAdpcm;
  // Type 9 gives mu-law at kRates[(9 - 4) % 4] = 8000; type 15 gives A-law at 22000; type 1 gives
  // OKI ADPCM at 8000; type 0 gives OKI ADPCM at 6000.
  if (fileType >= 4 && fileType <= 7) tag = kWaveTagPcm;
  if (fileType >= 8 && fileType <= 11) tag = kWaveTagMulaw;
  if (fileType >= 12 && fileType <= 15) tag = kWaveTagAlaw;
  uint32_t rate = 6000;
  if (fileType >= 4 && fileType <= 15) {
    static constexpr uint32_t kRates[] = {6000, 8000, 11000, 22000};
    rate = kRates[(fileType - 4) % 4];
  } else if (fileType == 1 || fileType == 3 || fileType == 17) {
    rate = 8000;
  }
  return {tag, rate};
}

std::expected<WaveRecordSpec, WaveError> WaveBackEndRecordSpec(int fileType) {
  static constexpr uint32_t kRates[] = {6000, 8000, 11025};
  // Both values are used only after the range check below. Type 13 is group 2 (A-law), index 1
  // (8000); type 7 has index 3 and type 15 exceeds 14, so both fall through to the error.
  const int group = (fileType - 4) / 4;
  const int index = (fileType - 4) % 4;
  if (fileType >= 4 && fileType <= 14 && index < 3) {
    static constexpr uint16_t kTags[] = {kWaveTagPcm, kWaveTagMulaw, kWaveTagAlaw};
    return WaveRecordSpec{kTags[group], kRates[index]};
  }
  // fileType - 16 is 0 or 1, giving 6000 or 8000.
  if (fileType == 16 || fileType == 17) return WaveRecordSpec{kWaveTagOkiAdpcm, kRates[fileType - 16]};
  char text[64];
  std::snprintf(text, sizeof text, "Invalid Wave FileType=%d", fileType);
  return std::unexpected(WaveError{kErrInvalidWaveFileType, text});
}

std::expected<BoardWaveFormat, WaveError> ClassifyForBoard(uint16_t tag, uint32_t rate) {
  BoardWaveFormat board;
  char text[96];
  // The rate is checked before the tag, so a record wrong in both reports the rate; 7350 and 11025
  // share the 8 kHz and 11 kHz classes.
  switch (rate) {
    case 6000:
      board.nSamplesPerSec = kDrt6kHz;
      break;
    case 7350:
    case 8000:
      board.nSamplesPerSec = kDrt8kHz;
      break;
    case 11000:
    case 11025:
      board.nSamplesPerSec = kDrt11kHz;
      break;
    default:
      // The field is unsigned: a rate of 2^31 or more is shown as the file says it.
      std::snprintf(text, sizeof text, "Unsupported WAVE format. nSamplesPerSec = %u", rate);
      return std::unexpected(WaveError{kErrUnsupportedWave, text});
  }
  switch (tag) {
    case kWaveTagPcm:
      board.wDataFormat = kDataFormatPcm;
      break;
    case kWaveTagAlaw:
      board.wDataFormat = kDataFormatAlaw;
      break;
    case kWaveTagMulaw:
      board.wDataFormat = kDataFormatMulaw;
      break;
    case kWaveTagOkiAdpcm:
      board.wDataFormat = kDataFormatDialogicAdpcm;
      break;
    default:
      std::snprintf(text, sizeof text, "Unsupported WAVE format. wFormatTag = %d", tag);
      return std::unexpected(WaveError{kErrUnsupportedWave, text});
  }
  // Bits per sample come from the tag alone, never from the file's record.
  board.wBitsPerSample = tag == kWaveTagOkiAdpcm ? 4 : 8;
  return board;
}

BoardWaveFormat BoardRecordFormat(const WaveRecordSpec& spec) {
  BoardWaveFormat board;
  switch (spec.tag) {
    case kWaveTagAlaw:
      board.wDataFormat = kDataFormatAlaw;
      break;
    case kWaveTagMulaw:
      board.wDataFormat = kDataFormatMulaw;
      break;
    case kWaveTagOkiAdpcm:
      board.wDataFormat = kDataFormatDialogicAdpcm;
      break;
    default:
      board.wDataFormat = kDataFormatPcm;
      break;
  }
  board.wBitsPerSample = spec.tag == kWaveTagOkiAdpcm ? 4 : 8;
  // Only 8000 and 11000 are matched here, so 11025 or 22000 fall into the 6 kHz class.
  board.nSamplesPerSec = spec.rate == 8000 ? kDrt8kHz : spec.rate == 11000 ? kDrt11kHz : kDrt6kHz;
  return board;
}

const char* BoardDataFormatName(uint16_t dataFormat) {
  switch (dataFormat) {
    case kDataFormatDialogicAdpcm:
      return "DATA_FORMAT_DIALOGIC_ADPCM";
    case kDataFormatAlaw:
      return "DATA_FORMAT_ALAW";
    case kDataFormatMulaw:
      return "DATA_FORMAT_MULAW";
    case kDataFormatPcm:
      return "DATA_FORMAT_PCM";
    default:
      return "UNKNOWN";
  }
}

const char* BoardRateClassName(uint32_t rateClass) {
  switch (rateClass) {
    case kDrt6kHz:
      return "DRT_6KHZ";
    case kDrt8kHz:
      return "DRT_8KHZ";
    case kDrt11kHz:
      return "DRT_11KHZ";
    default:
      return "UNKNOWN";
  }
}

}  // namespace audio

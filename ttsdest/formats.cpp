// The format table's supported marks and the format lines.
#include "ttsdest/formats.h"

#include <cstring>

namespace ttsdest {

// A function-local static, zero-initialised (all false) on first use, with one mark per
// kFormatTable row in the same order.
std::array<std::atomic<bool>, kFormatTable.size()>& SupportedMarks() {
  static std::array<std::atomic<bool>, kFormatTable.size()> marks{};
  return marks;
}

// The choice comes from the row name. For A-law, 0xD5 equals kAlawOfPcm8[128]; for mu-law, 0xFF
// equals kMulawOfPcm8[127]. Every other row, the PCM ones, gets 0x80, the unsigned 8-bit midpoint.
// A row renamed without these words falls to 0x80.
std::uint8_t ProbeSilence(const FormatRow& row) {
  if (std::strstr(row.name, "A Law") != nullptr) return 0xD5;
  if (std::strstr(row.name, "Mu Law") != nullptr) return 0xFF;
  return 0x80;
}

// Only the three rate codes used in kFormatTable are mapped; callers must treat 0 as an unknown
// rate.
std::uint32_t RateHz(unsigned long rate_code) {
  switch (rate_code) {
    case DRT_6KHZ: return 6000;
    case DRT_8KHZ: return 8000;
    case DRT_11KHZ: return 11025;
    default: return 0;
  }
}

void WriteDialogicFormatLines(CLogFile& log, unsigned data_format, unsigned long rate_code, unsigned bits) {
  switch (data_format) {
    case DATA_FORMAT_PCM: log.WriteTrace("         PCM\n"); break;
    case DATA_FORMAT_ALAW: log.WriteTrace("         ALaw\n"); break;
    case DATA_FORMAT_MULAW: log.WriteTrace("         MuLaw\n"); break;
    default: log.WriteTrace("         Format is unrecognized.\n"); break;
  }
  switch (rate_code) {
    case DRT_6KHZ: log.WriteTrace("         6 KHZ\n"); break;
    case DRT_8KHZ: log.WriteTrace("         8 KHZ\n"); break;
    case DRT_11KHZ: log.WriteTrace("         11 KHZ\n"); break;
    default: log.WriteTrace("         Speed is unrecognized.\n"); break;
  }
  // The bits line is left out when bits is 0.
  if (bits > 0) log.WriteTrace("         %d Bits per sample.\n", static_cast<int>(bits));
}

// Tags 1, 6 and 7 are the wave format tags for PCM, A-law and mu-law. Unlike the Dialogic lines,
// the rate is printed as given rather than matched against known codes.
void WriteEngineFormatLines(CLogFile& log, const speech::WaveFormat& format) {
  switch (format.wFormatTag) {
    case 1: log.WriteTrace("         PCM\n"); break;
    case 6: log.WriteTrace("         ALaw\n"); break;
    case 7: log.WriteTrace("         MuLaw\n"); break;
    default: log.WriteTrace("         Format is unrecognized.\n"); break;
  }
  log.WriteTrace("         Speed is %d\n", static_cast<int>(format.nSamplesPerSec));
  if (format.wBitsPerSample > 0) log.WriteTrace("         %d Bits per sample.\n", format.wBitsPerSample);
  log.WriteTrace("         %d channels\n", format.nChannels);
}

}  // namespace ttsdest

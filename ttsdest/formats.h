// The formats a channel may play, in order of preference, and the format lines of
// the log.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "dxxxlib.h"
#include "runtimes/speech/include/speech.h"
#include "ttsdest/log/log_file.h"

namespace ttsdest {

struct FormatRow {
  DX_XPB xpb;
  const char* name;
  std::uint32_t hz;
};

inline constexpr std::array<FormatRow, 9> kFormatTable = {{
    {{FILE_FORMAT_VOX, DATA_FORMAT_PCM, DRT_11KHZ, 8}, "PCM 11Khz Samples/Second-8 Bits/Sample", 11025},
    {{FILE_FORMAT_VOX, DATA_FORMAT_PCM, DRT_8KHZ, 8}, "PCM 8Khz Samples/Second 8 Bits/Sample", 8000},
    {{FILE_FORMAT_VOX, DATA_FORMAT_PCM, DRT_6KHZ, 8}, "PCM 6Khz Samples/Second 8 Bits/Sample", 6000},
    {{FILE_FORMAT_VOX, DATA_FORMAT_ALAW, DRT_11KHZ, 8}, "VOX 11Khz Samples/Second A Law", 11025},
    {{FILE_FORMAT_VOX, DATA_FORMAT_ALAW, DRT_8KHZ, 8}, "VOX 8Khz Samples/Second A Law", 8000},
    {{FILE_FORMAT_VOX, DATA_FORMAT_ALAW, DRT_6KHZ, 8}, "VOX 6Khz Samples/Second A Law", 6000},
    {{FILE_FORMAT_VOX, DATA_FORMAT_MULAW, DRT_11KHZ, 8}, "VOX 11Khz Samples/Second Mu Law", 11025},
    {{FILE_FORMAT_VOX, DATA_FORMAT_MULAW, DRT_8KHZ, 8}, "VOX 8Khz Samples/Second Mu Law", 8000},
    {{FILE_FORMAT_VOX, DATA_FORMAT_MULAW, DRT_6KHZ, 8}, "VOX 6Khz Samples/Second Mu Law", 6000},
}};

// The supported marks belong to the process: a probe only ever sets them.
std::array<std::atomic<bool>, kFormatTable.size()>& SupportedMarks();

// The silence byte a probe plays in a row's format.
std::uint8_t ProbeSilence(const FormatRow& row);

// 6000, 8000 or 11025 for the rate codes 0x30, 0x40, 0x58; 0 for another code.
std::uint32_t RateHz(unsigned long rate_code);

// "         PCM\n", "         8 KHZ\n", ... at the trace level.
void WriteDialogicFormatLines(CLogFile& log, unsigned data_format, unsigned long rate_code, unsigned bits);
void WriteEngineFormatLines(CLogFile& log, const speech::WaveFormat& format);

}  // namespace ttsdest

// WAVE reading: open for play (chunk search, format record), the data reader to the
// end, the log description, the classification a board needs, and the conversion of
// any WAVE the tools read to VOX. The input is the file, held in memory.
#include <unistd.h>

#include <array>
#include <cstdint>
#include <string>

#include "audio/wave_file.h"
#include "audio/wave_format.h"
#include "audio/wave_source.h"
#include "audio/wave_to_vox.h"
#include "tests/fuzz/harness/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::MemoryFile& file = fuzz::MemoryFile::Get();
  if (!file.Write(data, size)) return 0;
  (void)audio::ClassifyWaveFile(file.path());

  ::lseek(file.fd(), 0, SEEK_SET);
  auto reader = audio::WaveReader::Open(file.fd());
  if (!reader) return 0;
  (void)audio::DescribeWaveFormat("fuzz", reader->format());
  std::array<std::uint8_t, 1000> block;
  for (;;) {
    std::size_t got = 0;
    bool end = false;
    if (reader->Read(block, got, end) != 0 || end || got == 0) break;
  }
  // The tools' reader on the same file: its format checks, the decoding of every
  // sample coding, and the whole conversion to VOX (resampled when the rate differs).
  auto source = audio::WaveSource::Open(file.path());
  if (!source || !source->undecodable().empty()) return 0;
  const int fileType = static_cast<int>(size % 4);
  audio::VoxEncodeOptions options;
  if (size % 3 == 0) options.normalizePeakDb = -1;
  (void)audio::WaveToVox(*source, fileType, fileType == 3, options, [](std::span<const std::uint8_t>) { return true; });
  return 0;
}

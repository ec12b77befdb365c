// Helpers of the wave-device tests.
#include "tests/platform/wave/wave_fixture.h"

#include <cstring>

namespace wave_test {

// Builds the WAVE bytes the tests expect: a RIFF size of 36 plus the data length, a 16-byte fmt
// chunk from the format's fields, then the data chunk, with all numbers little-endian.
std::vector<std::uint8_t> WavFile(const WAVEFORMATEX& f, const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> out;
  auto put = [&](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(t[i]));
  };
  tag("RIFF");
  put(static_cast<std::uint32_t>(36 + data.size()), 4);
  tag("WAVE");
  tag("fmt ");
  put(16, 4);
  put(f.wFormatTag, 2);
  put(f.nChannels, 2);
  put(f.nSamplesPerSec, 4);
  put(f.nAvgBytesPerSec, 4);
  put(f.nBlockAlign, 2);
  put(f.wBitsPerSample, 2);
  tag("data");
  put(static_cast<std::uint32_t>(data.size()), 4);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

std::optional<long long> LoggedAt(const std::filesystem::path& log, const std::string& text) {
  for (const std::string& line : ReadLines(log)) {
    // std::stoll reads the number a line starts with and ignores the rest, and throws if there is
    // none.
    if (line.find(text) != std::string::npos) return std::stoll(line);
  }
  return std::nullopt;
}

}  // namespace wave_test

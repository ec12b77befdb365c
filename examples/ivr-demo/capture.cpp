// Joining what the caller heard: the simulated far end keeps each play towards the
// line as one WAVE file in the format played; the demo decodes them in order into one
// 8-bit PCM file a person can listen to.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "audio/wave_file.h"
#include "examples/ivr-demo/demo.h"
#include "phrases/vox_pcm.h"

namespace demo {
namespace {

constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagAlaw = 6;
constexpr uint16_t kTagMulaw = 7;
constexpr uint16_t kTagDialogicAdpcm = 0x17;
constexpr uint32_t kOutputRate = 8000;

// Decodes one capture file into 8-bit samples at its own rate; false when its
// format is not one the far end writes.
bool DecodeCapture(const std::filesystem::path& file, std::vector<uint8_t>& samples, uint32_t& rate) {
  auto reader = audio::WaveReader::Open(file);
  if (!reader) return false;
  std::vector<uint8_t> data(reader->dataSize());
  size_t got = 0;
  bool end = false;
  if (reader->Read(data, got, end) != 0) return false;
  data.resize(got);
  const auto& format = reader->format();
  rate = format.nSamplesPerSec;
  audio::AdpcmState state;
  switch (format.wFormatTag) {
    case kTagDialogicAdpcm: qrvlx::DecodeVox(rate == 6000 ? 0 : 1, data, state, samples); return true;
    case kTagMulaw: qrvlx::DecodeVox(rate == 6000 ? 2 : 3, data, state, samples); return true;
    case kTagAlaw: qrvlx::DecodeVox(rate == 6000 ? 2 : 3, data, state, samples, true); return true;
    case kTagPcm:
      if (format.wBitsPerSample != 8) return false;
      samples = std::move(data);
      return true;
    default: return false;
  }
}

}  // namespace

int JoinCapture(const std::filesystem::path& root, const std::filesystem::path& target) {
  const auto folder = root / "farend" / "line1";
  std::vector<std::filesystem::path> plays;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.path().filename().string().ends_with("-play.wav")) plays.push_back(entry.path());
  }
  std::sort(plays.begin(), plays.end());  // NNNN- prefixes keep the order of the call

  auto writer = audio::WaveWriter::Create(target, kTagPcm, kOutputRate);
  if (!writer) {
    std::fprintf(stderr, "ivr-demo: cannot create %s\n", target.c_str());
    return -1;
  }
  for (const auto& play : plays) {
    std::vector<uint8_t> samples;
    uint32_t rate = kOutputRate;
    if (!DecodeCapture(play, samples, rate)) {
      std::fprintf(stderr, "ivr-demo: skipping %s (format not understood)\n", play.c_str());
      continue;
    }
    if (rate != kOutputRate) samples = qrvlx::ResampleLinear(samples, static_cast<int>(rate), kOutputRate);
    if (writer->Append(samples) != 0) {
      std::fprintf(stderr, "ivr-demo: writing %s failed\n", target.c_str());
      return -1;
    }
  }
  if (writer->Close() != 0) return -1;
  return static_cast<int>(plays.size());
}

}  // namespace demo

// Joining what the caller heard: the simulated far end keeps each play towards the
// line as one WAVE file in the format played; the demo decodes them in order into one
// 8-bit PCM file a person can listen to, each resampled to the output's rate on the way.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "audio/resampler.h"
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
constexpr size_t kBlock = 1 << 14;

// The VOX type whose decoding gives a capture's samples, 8-bit PCM as it is (-1), or
// nothing for a format the far end does not write.
std::optional<int> VoxTypeOf(const audio::WaveFormat& format) {
  const bool slow = format.nSamplesPerSec == 6000;
  switch (format.wFormatTag) {
    case kTagDialogicAdpcm: return slow ? 0 : 1;
    case kTagMulaw:
    case kTagAlaw: return slow ? 2 : 3;
    case kTagPcm:
      if (format.wBitsPerSample == 8) return -1;
      return std::nullopt;
    default: return std::nullopt;
  }
}

enum class Appended { kDone, kNotUnderstood, kWriteFailed };

// Streams one capture file, decoded and resampled, onto the end of the output.
Appended AppendCapture(const std::filesystem::path& file, audio::WaveWriter& writer) {
  auto reader = audio::WaveReader::Open(file);
  if (!reader) return Appended::kNotUnderstood;
  const auto& format = reader->format();
  const auto voxType = VoxTypeOf(format);
  if (!voxType || format.nSamplesPerSec == 0) return Appended::kNotUnderstood;
  auto resampler = audio::Pcm8Resampler::Create(format.nSamplesPerSec, kOutputRate);
  if (!resampler) return Appended::kNotUnderstood;
  audio::AdpcmState state;
  std::vector<uint8_t> data(kBlock), samples, resampled;
  for (bool end = false; !end;) {
    size_t got = 0;
    if (reader->Read(data, got, end) != 0) return Appended::kNotUnderstood;
    if (got == 0) break;
    samples.clear();
    const std::span<const uint8_t> bytes(data.data(), got);
    if (*voxType < 0) {
      samples.assign(bytes.begin(), bytes.end());
    } else {
      qrvlx::DecodeVox(*voxType, bytes, state, samples, format.wFormatTag == kTagAlaw);
    }
    resampled.clear();
    resampler->Process(samples, resampled);
    if (writer.Append(resampled) != 0) return Appended::kWriteFailed;
  }
  resampled.clear();
  resampler->Finish(resampled);
  return writer.Append(resampled) == 0 ? Appended::kDone : Appended::kWriteFailed;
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
    switch (AppendCapture(play, *writer)) {
      case Appended::kDone: break;
      case Appended::kNotUnderstood:
        std::fprintf(stderr, "ivr-demo: skipping %s (format not understood)\n", play.c_str());
        break;
      case Appended::kWriteFailed:
        std::fprintf(stderr, "ivr-demo: writing %s failed\n", target.c_str());
        return -1;
    }
  }
  if (writer->Close() != 0) return -1;
  return static_cast<int>(plays.size());
}

}  // namespace demo

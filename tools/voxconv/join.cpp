// voxconv join: what a board played, as one file a person can listen to. Each input
// is a WAVE file in a format the board plays (Dialogic ADPCM, A-law, mu-law or 8-bit
// PCM, at 6000 or 8000 Hz); each is decoded to 8-bit PCM, brought to 8000 Hz and
// appended, in the order given, to one 8-bit PCM WAVE file at 8000 Hz.
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/resampler.h"
#include "audio/wave_file.h"
#include "commands.h"
#include "phrases/vox_pcm.h"
#include "tools/common/output_file.h"

namespace voxconv {
namespace {

constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagAlaw = 6;
constexpr uint16_t kTagMulaw = 7;
constexpr uint16_t kTagDialogicAdpcm = 0x17;
constexpr uint32_t kJoinedRate = 8000;

// The VOX type that decodes a board format's data, or -1 for a format that is not one.
int VoxTypeOf(uint16_t tag, uint32_t rate) {
  const bool slow = rate == 6000;
  switch (tag) {
    case kTagDialogicAdpcm: return slow ? 0 : 1;
    case kTagAlaw:
    case kTagMulaw: return slow ? 2 : 3;
    default: return -1;
  }
}

// Decodes one input into 8-bit samples at 8000 Hz; an empty text, or why not.
std::string DecodeInput(const std::filesystem::path& file, std::vector<uint8_t>& samples) {
  auto reader = audio::WaveReader::Open(file);
  if (!reader) return reader.error().text;
  // What the file holds, not what a (possibly damaged) header claims.
  std::vector<uint8_t> data(reader->dataPresent());
  size_t got = 0;
  bool end = false;
  if (reader->Read(data, got, end) != 0) return "cannot read its data";
  data.resize(got);
  const auto& format = reader->format();
  const uint32_t rate = format.nSamplesPerSec;
  if (rate == 0 || rate > 192000) return "not a format a board plays";
  if (format.wFormatTag == kTagPcm && format.wBitsPerSample == 8) {
    samples = std::move(data);
  } else if (const int type = VoxTypeOf(format.wFormatTag, rate); type >= 0) {
    audio::AdpcmState state;
    qrvlx::DecodeVox(type, data, state, samples, format.wFormatTag == kTagAlaw);
  } else {
    return "not a format a board plays";
  }
  if (rate == kJoinedRate) return {};
  auto resampler = audio::Pcm8Resampler::Create(rate, kJoinedRate);
  if (!resampler) return resampler.error();
  std::vector<uint8_t> resampled;
  resampler->Process(samples, resampled);
  resampler->Finish(resampled);
  samples = std::move(resampled);
  return {};
}

}  // namespace

int Join(const std::filesystem::path& out, const std::vector<std::filesystem::path>& inputs) {
  for (const auto& in : inputs) {
    if (tools::SameFile(in, out)) {
      std::fprintf(stderr, "voxconv: %s is an input file; give another output\n", out.c_str());
      return 1;
    }
  }
  tools::OutputFile output;
  std::string error;
  if (!output.Create(out, error)) {
    std::fprintf(stderr, "voxconv: %s\n", error.c_str());
    return 1;
  }
  auto writer = audio::WaveWriter::Create(output.fd(), kTagPcm, kJoinedRate);
  if (!writer) {
    std::fprintf(stderr, "voxconv: cannot write %s\n", out.c_str());
    return 1;
  }
  for (const auto& in : inputs) {
    std::vector<uint8_t> samples;
    if (const std::string why = DecodeInput(in, samples); !why.empty()) {
      std::fprintf(stderr, "voxconv: %s: %s\n", in.c_str(), why.c_str());
      return 1;
    }
    if (!samples.empty() && writer->Append(samples) != 0) {
      std::fprintf(stderr, "voxconv: cannot write %s\n", out.c_str());
      return 1;
    }
  }
  if (!output.Commit(error)) {
    std::fprintf(stderr, "voxconv: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace voxconv

// The pull converter (VOX to linear for play) and the record-side compress step.
#include "audio/converter.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "audio/g711.h"

namespace audio {

int VoxConverter::VoxToWavInit(const VoxFormat& format, SourceReader reader,
                               std::span<uint8_t> workBuffer) {
  if (format.rateCode < 1 || format.rateCode > 2 || format.coding < 1 || format.coding > 2)
    return kBadFormat;
  Reset(format);
  reader_ = std::move(reader);
  work_ = workBuffer;
  held_ = consumed_ = 0;
  end_ = false;
  hasPendingSample_ = false;
  active_ = !work_.empty() && reader_ != nullptr;
  return 0;
}

void VoxConverter::Reset(const VoxFormat& format) {
  format_ = format;
  codec_.Reset();
}

void VoxConverter::Expand(const uint8_t* in, size_t n, uint8_t* out) {
  if (format_.coding == kCodingAdpcm) {
    AdpcmDecode(codec_.state, {in, n}, out);
  } else {
    CompandExpand(format_.law, {in, n}, out);
  }
}

int VoxConverter::fill(std::span<uint8_t> out, size_t& produced, bool& done) {
  produced = 0;
  done = false;
  if (!active_) return kNotActive;
  if (out.empty()) {
    done = true;
    active_ = false;
    return 0;
  }
  const size_t factor = format_.coding == kCodingAdpcm ? 2 : 1;
  if (hasPendingSample_) {
    out[produced++] = pendingSample_;
    hasPendingSample_ = false;
  }
  while (produced < out.size()) {
    if (consumed_ >= held_) {
      if (end_) break;
      // Ask for what fills the rest of out; at least one byte, so that a single
      // output byte left for ADPCM still makes progress.
      const size_t wanted = std::clamp<size_t>((out.size() - produced) / factor, 1, work_.size());
      size_t got = 0;
      bool end = false;
      const int rc = reader_(work_.first(wanted), got, end);
      end_ = end;
      if (rc != 0 || got == 0) {
        active_ = false;
        done = true;
        return rc;
      }
      held_ = std::min(got, wanted);
      consumed_ = 0;
    }
    const size_t n = std::min(held_ - consumed_, (out.size() - produced) / factor);
    if (n == 0) {
      // One output byte left and an ADPCM byte holds two samples: keep the second.
      uint8_t pair[2];
      Expand(work_.data() + consumed_, 1, pair);
      ++consumed_;
      out[produced++] = pair[0];
      pendingSample_ = pair[1];
      hasPendingSample_ = true;
      break;
    }
    Expand(work_.data() + consumed_, n, out.data() + produced);
    consumed_ += n;
    produced += n * factor;
  }
  if (end_ && consumed_ >= held_ && !hasPendingSample_) {
    active_ = false;
    done = true;
  }
  return 0;
}

size_t VoxConverter::compress(std::span<uint8_t> samples, uint8_t* out) {
  if (format_.coding == kCodingAdpcm) return codec_.Encode(samples, out);
  CompandCompress(format_.law, samples);
  if (!samples.empty() && out != samples.data()) std::memmove(out, samples.data(), samples.size());
  return samples.size();
}

}  // namespace audio

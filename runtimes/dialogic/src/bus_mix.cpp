// Mixing the callers of several time slots into one recording.
#include <algorithm>
#include <cmath>
#include <vector>

#include "runtimes/dialogic/src/bus.h"
#include "runtimes/dialogic/src/bus_mix.h"
#include "runtimes/dialogic/src/spandsp.h"

namespace dlgsim {

namespace {

// Both the ADPCM decoder and the encoder are set up at this rate, so each ADPCM byte holds two
// samples; Decode sizes its output on that basis.
constexpr int kOkiBitRate = 32000;  // one nibble per sample, no resampling

// One caller's speech, decoded once.
struct Source {
  const Line* line = nullptr;
  // SourceOf compares start and size with the line's speech to tell whether it still holds the
  // same utterance.
  SimTime start = -1;
  std::size_t size = 0;
  std::vector<std::int16_t> samples;
  // The byte rate of the speech times the samples per byte of the format.
  double samples_per_second = 0;
};

}  // namespace

// The state of one recording. The coder keeps ADPCM encoder state from one MixHeard slice to the
// next, and sum and pcm are scratch buffers reused by every slice.
struct Mixer {
  Format fmt;
  OkiAdpcm coder;
  std::vector<Source> sources;
  std::vector<std::int32_t> sum;
  std::vector<std::int16_t> pcm;
};

namespace {

// With 4 bits this gives 2 samples per byte, with 8 it gives 1, and with 16 it gives 0.5.
double SamplesPerByte(const Format& f) { return 8.0 / f.bits; }

std::vector<std::int16_t> Decode(const Format& f, const std::vector<std::uint8_t>& bytes) {
  std::vector<std::int16_t> out;
  switch (f.wave_tag) {
    case 0x17: {
      OkiAdpcm decoder(oki_adpcm_init(nullptr, kOkiBitRate));
      out.resize(bytes.size() * 2);
      const int n = oki_adpcm_decode(decoder.get(), out.data(), bytes.data(), static_cast<int>(bytes.size()));
      // This trims the output to the count the decoder reports, and a negative count leaves it
      // empty.
      out.resize(static_cast<std::size_t>(std::max(n, 0)));
      break;
    }
    case 6: for (std::uint8_t b : bytes) out.push_back(alaw_to_linear(b)); break;
    case 7: for (std::uint8_t b : bytes) out.push_back(ulaw_to_linear(b)); break;
    default:
      if (f.bits == 16) {
        // Samples are little-endian pairs of bytes, and an odd trailing byte is dropped.
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
          out.push_back(static_cast<std::int16_t>(bytes[i] | (bytes[i + 1] << 8)));
      } else {
        // Unsigned 8-bit data has silence at 128, so 0x80 gives 0 and 0xFF gives 32512.
        for (std::uint8_t b : bytes) out.push_back(static_cast<std::int16_t>((b - 128) << 8));
      }
      break;
  }
  return out;
}

void Encode(Mixer& m, const std::int16_t* pcm, std::size_t count, std::uint8_t* out) {
  switch (m.fmt.wave_tag) {
    case 0x17: oki_adpcm_encode(m.coder.get(), out, pcm, static_cast<int>(count)); break;
    case 6: for (std::size_t i = 0; i < count; ++i) out[i] = linear_to_alaw(pcm[i]); break;
    case 7: for (std::size_t i = 0; i < count; ++i) out[i] = linear_to_ulaw(pcm[i]); break;
    default:
      if (m.fmt.bits == 16) {
        for (std::size_t i = 0; i < count; ++i) {
          out[2 * i] = static_cast<std::uint8_t>(pcm[i]);
          out[2 * i + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(pcm[i]) >> 8);
        }
      } else {
        // This is the inverse of the 8-bit decode, so a sample of 0 is written as 128.
        for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>((pcm[i] >> 8) + 128);
      }
      break;
  }
}

// The decoded speech of the caller on `line`, decoded at most once per utterance.
const Source* SourceOf(Mixer& m, const Line* line) {
  // A line with no speech adds nothing to the mix.
  if (line == nullptr || line->speech.empty()) return nullptr;
  for (const Source& s : m.sources)
    if (s.line == line && s.start == line->speech_start && s.size == line->speech.size()) return &s;
  // Any older utterance of this line is dropped, so each line keeps at most one Source. The
  // returned pointer is used before SourceOf is called again.
  std::erase_if(m.sources, [line](const Source& s) { return s.line == line; });
  Source s;
  s.line = line;
  s.start = line->speech_start;
  s.size = line->speech.size();
  s.samples = Decode(m.fmt, line->speech);
  s.samples_per_second = line->speech_rate * SamplesPerByte(m.fmt);
  m.sources.push_back(std::move(s));
  return &m.sources.back();
}

}  // namespace

std::shared_ptr<Mixer> MakeMixer(const Format& fmt) {
  auto m = std::make_shared<Mixer>();
  m->fmt = fmt;
  // Only ADPCM needs an encoder with state; the other formats are converted byte by byte.
  if (fmt.wave_tag == 0x17) m->coder.reset(oki_adpcm_init(nullptr, kOkiBitRate));
  return m;
}

void MixHeard(Op& op, long from, long n, std::uint8_t* out) {
  Mixer& m = *op.mixer;
  const double per_byte = SamplesPerByte(m.fmt);
  // Byte offsets are turned into sample offsets. For ADPCM, from=100 and n=50 give first=200 and
  // count=100.
  const auto first = static_cast<long>(std::lround(static_cast<double>(from) * per_byte));
  const auto count = static_cast<std::size_t>(std::lround(static_cast<double>(n) * per_byte));
  m.sum.assign(count, 0);
  const double sample_us = 1e6 / m.fmt.rate;
  for (int slot : op.mix_slots) {
    const Source* s = SourceOf(m, LineOnSlot(slot));
    if (s == nullptr) continue;
    for (std::size_t j = 0; j < count; ++j) {
      // t is the time of output sample j, and k is the source sample index at that moment.
      const double t = static_cast<double>(op.start) + static_cast<double>(first + static_cast<long>(j)) * sample_us;
      const double k = (t - static_cast<double>(s->start)) * s->samples_per_second / 1e6;
      if (k < 0) continue;
      // The small epsilon keeps a k just below a whole number from rounding down a sample too far.
      const auto i = static_cast<std::size_t>(k + 1e-6);
      // Later j fall even further past the end of the source, so the loop stops here.
      if (i >= s->samples.size()) break;
      m.sum[j] += s->samples[i];
    }
  }
  m.pcm.resize(count);
  // Sums beyond the 16-bit range saturate instead of wrapping around.
  for (std::size_t j = 0; j < count; ++j) m.pcm[j] = static_cast<std::int16_t>(std::clamp(m.sum[j], -32768, 32767));
  Encode(m, m.pcm.data(), count, out);
}

}  // namespace dlgsim

// Wave format checks and byte-rate arithmetic.
#include "platform/wave/format.h"

#include "platform/wave/codecs.h"

namespace platform::wave_internal {

// Validates wave formats and converts between byte counts and microseconds for a given format.
// Well-formed PCM must be mono or stereo, 8 or 16 bits, within kMinRate to kMaxRate, with a
// matching block alignment and byte rate. Codec formats must be mono, non-PCM and of a tag
// FindCodec knows. DurationUs and BytesFor are rough inverses used to pace and size buffers.
bool IsWellFormedPcm(const WAVEFORMATEX& f) {
  if (f.wFormatTag != WAVE_FORMAT_PCM) return false;
  if (f.nChannels != 1 && f.nChannels != 2) return false;
  if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16) return false;
  if (f.nSamplesPerSec < kMinRate || f.nSamplesPerSec > kMaxRate) return false;
  const DWORD align = f.nChannels * f.wBitsPerSample / 8u;
  // For 16-bit stereo the block is 2 * 16 / 8 = 4 bytes, so 44100 Hz must state exactly 176400
  // bytes per second.
  return f.nBlockAlign == align && f.nAvgBytesPerSec == f.nSamplesPerSec * align;
}

bool IsCodecFormat(const WAVEFORMATEX& f) {
  if (f.wFormatTag == WAVE_FORMAT_PCM || f.nChannels != 1) return false;
  if (f.nSamplesPerSec < kMinRate || f.nSamplesPerSec > kMaxRate) return false;
  if (f.nAvgBytesPerSec == 0 || f.nBlockAlign == 0) return false;
  return FindCodec(f.wFormatTag).has_value();
}

WAVEFORMATEX PcmFormat(DWORD rate, WORD channels, WORD bits) {
  WAVEFORMATEX f;
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = channels;
  f.nSamplesPerSec = rate;
  f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  f.wBitsPerSample = bits;
  return f;
}

std::int64_t DurationUs(const WAVEFORMATEX& format, std::uint64_t bytes) {
  if (format.nAvgBytesPerSec == 0) return 0;
  // Truncates toward zero: 100 bytes at 11025 bytes per second give 9070 us.
  return static_cast<std::int64_t>(bytes * 1'000'000 / format.nAvgBytesPerSec);
}

std::uint64_t BytesFor(const WAVEFORMATEX& format, std::int64_t us) {
  const std::uint64_t align = format.nBlockAlign != 0 ? format.nBlockAlign : 1;
  std::uint64_t bytes = static_cast<std::uint64_t>(us < 0 ? 0 : us) * format.nAvgBytesPerSec / 1'000'000;
  // Rounded down to whole blocks, then raised to one block: 1 us at 176400 bytes per second with
  // 4-byte blocks computes 0 and returns 4.
  bytes -= bytes % align;
  return bytes < align ? align : bytes;
}

}  // namespace platform::wave_internal

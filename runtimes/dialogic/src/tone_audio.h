// Audio the simulated board and the far end send as tones: the board's tones, cadences,
// record beep and dialled digits towards the caller, and the network's call-progress
// tones towards the board. 16-bit linear samples at 8 kHz, made by spandsp's
// generators.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtimes/dialogic/src/spandsp.h"

namespace dlgsim {

inline constexpr int kAudioRate = 8000;      // samples per second
inline constexpr std::int64_t kSampleUs = 125;  // simulated microseconds per sample

// A single or dual tone, continuous (off_ms 0) or cadenced.
struct ToneShape {
  unsigned f1 = 0, f2 = 0;      // f2 0: single tone
  int level1 = -10, level2 = -10;  // dBm0
  int on_ms = 0, off_ms = 0;
};

// A tone as a stream of samples from its start.
class ToneStream {
 public:
  explicit ToneStream(const ToneShape& shape);
  // Appends the next n samples to out.
  void Read(std::vector<std::int16_t>& out, long n);
  // Moves on by n samples without keeping them.
  void Skip(long n);

 private:
  ToneGenDescriptor descriptor_;
  ToneGen gen_;
  std::vector<std::int16_t> scratch_;
};

// n samples of a tone from its start.
std::vector<std::int16_t> SynthesizeTone(const ToneShape& shape, long n);

// Samples of the simulated time a dial string takes (see DialTime): each digit a DTMF
// pair for 50 ms and 50 ms of silence, each ',' two seconds of silence; other
// characters take no time.
std::vector<std::int16_t> SynthesizeDialString(const std::string& dial);

// Simulated time a dial string takes, microseconds.
std::int64_t DialTime(const std::string& dial);

}  // namespace dlgsim

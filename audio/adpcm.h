// Dialogic/OKI 4-bit ADPCM codec between VOX data and 8-bit unsigned linear samples.
//
// Each byte holds two codes, the first sample in the high nibble. The reconstructed
// sample is kept in 12-bit unsigned form (0..4095, 2048 is silence) and the output is
// its top 8 bits. Encoder and decoder share one state record and one update rule, so
// an encoder and a decoder fed the same codes always hold the same `predicted`.
//
// A run of 48 codes alternating 0 and 8 (bytes 0x80 or 0x08 repeated) resets the state
// on both sides: that is how a silence pattern resynchronises a decoder that joined a
// stream late.
//
// The functions are streaming: call them with blocks of any size; the state carries
// over from one call to the next (segments of one play share one state).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace audio {

// entry i = floor(16 * 1.1^i)
inline constexpr std::array<int16_t, 49> kAdpcmStepTable = {
    16,  17,  19,  21,  23,  25,  28,  31,  34,  37,  41,  45,   50,   55,   60,   66,  73,
    80,  88,  97,  107, 118, 130, 143, 157, 173, 190, 209, 230,  253,  279,  307,  337, 371,
    408, 449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552};

// Step index change by code; the sign bit (bit 3) does not matter.
inline constexpr std::array<int8_t, 16> kAdpcmIndexAdjust = {-1, -1, -1, -1, 2, 4, 6, 8,
                                                             -1, -1, -1, -1, 2, 4, 6, 8};

// Number of consecutive 0/8 alternations after which the state resets.
inline constexpr int kAdpcmAlternationReset = 48;

struct AdpcmState {
  int predicted = 2048;  // reconstructed sample, 0..4095
  int stepIndex = 0;     // 0..48
  int step = 16;         // always kAdpcmStepTable[stepIndex]
  int lastCode = 0;      // previous code, for the alternation rule
  int altCount = 0;      // consecutive 0/8 alternations seen

  friend bool operator==(const AdpcmState&, const AdpcmState&) = default;
};

// Puts the state back to its reset values.
inline void AdpcmReset(AdpcmState& s) { s = AdpcmState{}; }

// Decodes one 4-bit code and returns the 8-bit sample. The reference form of the
// algorithm; AdpcmDecode below is the fast path and gives the same results.
uint8_t AdpcmDecodeCode(AdpcmState& s, int code);

// Encodes one 8-bit sample and returns its 4-bit code; the state moves exactly as a
// decoder's would on that code.
int AdpcmEncodeSample(AdpcmState& s, uint8_t sample);

// Decodes codes.size() bytes into 2 * codes.size() samples at out (which must have room).
void AdpcmDecode(AdpcmState& s, std::span<const uint8_t> codes, uint8_t* out);

// Streaming encoder. Samples are packed two per byte; an odd sample at the end of a
// block waits (already encoded) for its partner from the next block, so blocks of any
// size give the same bytes as one large block. A sample still waiting when the stream
// ends is dropped, as it has no full byte.
struct AdpcmEncoder {
  AdpcmState state;
  int pendingCode = -1;  // encoded high nibble waiting for its low nibble, or -1

  void Reset() {
    AdpcmReset(state);
    pendingCode = -1;
  }
  // Encodes samples into out (room for (samples.size() + 1) / 2 bytes); returns the
  // number of complete bytes written.
  size_t Encode(std::span<const uint8_t> samples, uint8_t* out);
};

}  // namespace audio

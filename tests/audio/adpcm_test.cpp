// ADPCM codec: worked examples, fast path against the per-code form, encoder/decoder
// tracking, and bit-exactness against spandsp's OKI ADPCM decoder.
#include "audio/adpcm.h"

#include <gtest/gtest.h>
#include <spandsp.h>

#include <cmath>
#include <random>
#include <vector>

namespace audio {
namespace {

std::vector<uint8_t> Decode(AdpcmState& s, const std::vector<uint8_t>& codes) {
  std::vector<uint8_t> out(codes.size() * 2);
  AdpcmDecode(s, codes, out.data());
  return out;
}

TEST(Adpcm, WorkedExamples) {
  struct Case {
    const char* name;
    std::vector<uint8_t> codes;
    std::vector<uint8_t> samples;
  };
  std::vector<uint8_t> alternating;
  for (int i = 0; i < 24; ++i) alternating.insert(alternating.end(), {127, 128});
  const Case cases[] = {
      {"0x77", {0x77}, {129, 133}},
      {"0x08", {0x08}, {128, 128}},
      {"24 x 0x80", std::vector<uint8_t>(24, 0x80), alternating},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AdpcmState fast, reference;
    EXPECT_EQ(Decode(fast, c.codes), c.samples);
    std::vector<uint8_t> slow;
    for (uint8_t b : c.codes) {
      slow.push_back(AdpcmDecodeCode(reference, b >> 4));
      slow.push_back(AdpcmDecodeCode(reference, b & 15));
    }
    EXPECT_EQ(slow, c.samples);
    EXPECT_EQ(fast, reference);
  }

  AdpcmState s;
  Decode(s, {0x77});
  EXPECT_EQ(s.step, 73);
  EXPECT_EQ(s.stepIndex, 16);

  // 48 alternating codes bring the state back to its reset values.
  AdpcmState moved;
  Decode(moved, {0x77, 0x77, 0x30});
  ASSERT_NE(moved, AdpcmState{});
  Decode(moved, std::vector<uint8_t>(24, 0x80));
  EXPECT_EQ(moved, AdpcmState{});
  // 47 are not enough.
  AdpcmState almost;
  Decode(almost, {0x77, 0x77, 0x30});
  std::vector<uint8_t> codes(23, 0x80);
  codes.push_back(0x8F);
  Decode(almost, codes);
  EXPECT_NE(almost.predicted, 2048);
}

TEST(Adpcm, EncoderExamples) {
  struct Case {
    const char* name;
    std::vector<uint8_t> samples;
    std::vector<uint8_t> codes;
  };
  const Case cases[] = {
      {"silence", {128, 128}, {0x08}},
      {"full scale", {255, 255, 255, 255}, {0x77, 0x77}},
      {"odd sample waits", {255, 255, 255}, {0x77}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AdpcmEncoder encoder;
    std::vector<uint8_t> out(c.samples.size());
    out.resize(encoder.Encode(c.samples, out.data()));
    EXPECT_EQ(out, c.codes);
  }
}

// Blocks of any size give the same output as one block.
TEST(Adpcm, StreamingIsBlockSizeIndependent) {
  std::mt19937 rng(7);
  std::vector<uint8_t> codes(5000), samples(9999);
  for (auto& b : codes) b = static_cast<uint8_t>(rng());
  codes.insert(codes.begin() + 1000, 30, 0x80);  // one alternation reset inside
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<uint8_t>(128 + 100 * std::sin(i * 0.05) + (rng() % 9) - 4);

  AdpcmState whole;
  const auto expectDecoded = Decode(whole, codes);
  AdpcmEncoder wholeEncoder;
  std::vector<uint8_t> expectEncoded(samples.size());
  expectEncoded.resize(wholeEncoder.Encode(samples, expectEncoded.data()));

  for (size_t block : {1u, 2u, 3u, 17u, 4096u}) {
    SCOPED_TRACE(block);
    AdpcmState s;
    std::vector<uint8_t> decoded;
    for (size_t at = 0; at < codes.size(); at += block) {
      const size_t n = std::min(block, codes.size() - at);
      std::vector<uint8_t> part(n * 2);
      AdpcmDecode(s, {codes.data() + at, n}, part.data());
      decoded.insert(decoded.end(), part.begin(), part.end());
    }
    EXPECT_EQ(decoded, expectDecoded);
    EXPECT_EQ(s, whole);

    AdpcmEncoder encoder;
    std::vector<uint8_t> encoded;
    for (size_t at = 0; at < samples.size(); at += block) {
      const size_t n = std::min(block, samples.size() - at);
      std::vector<uint8_t> part(n + 1);
      part.resize(encoder.Encode({samples.data() + at, n}, part.data()));
      encoded.insert(encoded.end(), part.begin(), part.end());
    }
    EXPECT_EQ(encoded, expectEncoded);
  }
}

// The table-driven decoder gives exactly what the per-code form gives, on streams that
// exercise its short paths and its fall-backs: voice (rare clamps), random codes
// (frequent clamps), silence (long 0/8 runs with resets every 48 codes), runs of
// 46 to 50 alternations placed across block boundaries, and 0x08/0x80 bytes that
// start a run after a code that does or does not alternate with them.
TEST(Adpcm, FastPathMatchesPerCodeDecoding) {
  std::mt19937 rng(17);
  auto randomCodes = [&](size_t n) {
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = static_cast<uint8_t>(rng());
    return v;
  };
  auto encode = [](const std::vector<uint8_t>& samples) {
    AdpcmEncoder encoder;
    std::vector<uint8_t> codes(samples.size() / 2);
    codes.resize(encoder.Encode(samples, codes.data()));
    return codes;
  };
  std::vector<uint8_t> voice(40000), silence(20000, 128);
  for (size_t i = 0; i < voice.size(); ++i)
    voice[i] = static_cast<uint8_t>(128 + (i / 3000 % 2) * 90 * std::sin(i * 0.07) + (rng() % 5) - 2);
  std::vector<uint8_t> runs = randomCodes(3000);
  for (size_t start : {100u, 250u, 507u, 1020u, 1500u, 2040u}) {
    const size_t length = 23 + start % 3;  // 46 to 50 codes with the neighbours
    for (size_t i = 0; i < length; ++i) runs[start + i] = start % 2 ? 0x80 : 0x08;
  }
  struct Case {
    const char* name;
    std::vector<uint8_t> codes;
  };
  const Case cases[] = {
      {"voice", encode(voice)},
      {"silence", encode(silence)},
      {"random", randomCodes(20000)},
      {"runs across blocks", runs},
      {"run after 0", {0x70, 0x80, 0x80, 0x08, 0x08}},
      {"run after 8", {0x78, 0x08, 0x08, 0x80}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AdpcmState reference;
    std::vector<uint8_t> expected;
    for (uint8_t b : c.codes) {
      expected.push_back(AdpcmDecodeCode(reference, b >> 4));
      expected.push_back(AdpcmDecodeCode(reference, b & 15));
    }
    AdpcmState fast;
    EXPECT_EQ(Decode(fast, c.codes), expected);
    EXPECT_EQ(fast, reference);
  }
}

// The block encoder gives exactly the codes of the per-sample form, through silence
// (0/8 runs and resets), full-scale noise (clamps) and a tone.
TEST(Adpcm, BlockEncoderMatchesPerSampleEncoding) {
  std::mt19937 rng(23);
  std::vector<uint8_t> samples(90001);
  for (size_t i = 0; i < samples.size(); ++i) {
    const size_t phase = i / 10000 % 3;
    samples[i] = phase == 0 ? 128
                 : phase == 1 ? static_cast<uint8_t>(rng())
                              : static_cast<uint8_t>(128 + 110 * std::sin(i * 0.05));
  }
  AdpcmState reference;
  std::vector<uint8_t> expected;
  for (size_t i = 0; i + 1 < samples.size(); i += 2) {
    const int high = AdpcmEncodeSample(reference, samples[i]);
    expected.push_back(static_cast<uint8_t>(high << 4 | AdpcmEncodeSample(reference, samples[i + 1])));
  }
  AdpcmEncodeSample(reference, samples.back());
  AdpcmEncoder encoder;
  std::vector<uint8_t> codes(samples.size());
  codes.resize(encoder.Encode(samples, codes.data()));
  EXPECT_EQ(codes, expected);
  EXPECT_EQ(encoder.state, reference);
}

// An encoder and a decoder fed the same codes hold the same state, alternation
// resets included (a silent stretch makes the encoder emit 0/8 runs).
TEST(Adpcm, EncoderAndDecoderTrackTheSamePrediction) {
  std::mt19937 rng(11);
  AdpcmState encoder, decoder;
  int resets = 0;
  for (int i = 0; i < 200000; ++i) {
    const int phase = (i / 5000) % 3;
    uint8_t sample = 128;
    if (phase == 1) sample = static_cast<uint8_t>(rng());
    if (phase == 2) sample = static_cast<uint8_t>(128 + 120 * std::sin(i * 0.3));
    const int code = AdpcmEncodeSample(encoder, sample);
    AdpcmDecodeCode(decoder, code);
    ASSERT_EQ(encoder, decoder) << "sample " << i;
    if (encoder == AdpcmState{}) ++resets;
  }
  EXPECT_GT(resets, 0);
}

// spandsp's OKI decoder keeps the sample as a signed 12-bit value (-2048..2047) and
// returns it shifted left by 4; ours keeps it unsigned (0..4095).
struct Spandsp {
  oki_adpcm_state_t* state = oki_adpcm_init(nullptr, 32000);
  ~Spandsp() { oki_adpcm_free(state); }
  std::vector<int> Decode(const std::vector<uint8_t>& codes) {
    std::vector<int16_t> amp(codes.size() * 2);
    amp.resize(oki_adpcm_decode(state, amp.data(), codes.data(), static_cast<int>(codes.size())));
    std::vector<int> predicted;
    for (int16_t a : amp) predicted.push_back((a >> 4) + 2048);
    return predicted;
  }
};

std::vector<int> DecodePredicted(AdpcmState& s, const std::vector<uint8_t>& codes) {
  std::vector<int> predicted;
  for (uint8_t b : codes) {
    AdpcmDecodeCode(s, b >> 4);
    predicted.push_back(s.predicted);
    AdpcmDecodeCode(s, b & 15);
    predicted.push_back(s.predicted);
  }
  return predicted;
}

TEST(Adpcm, BitExactWithSpandspWithoutAlternationRuns) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    std::vector<uint8_t> codes(1 << 20);
    // Rounds 2 and 3 favour small codes so the stream dwells at low steps too,
    // where the truncating shifts matter most.
    for (auto& b : codes) b = static_cast<uint8_t>(round < 2 ? rng() : (rng() & 0x33) | (rng() & 0x88));
    AdpcmState ours;
    const auto predicted = DecodePredicted(ours, codes);
    Spandsp peer;
    ASSERT_EQ(predicted, peer.Decode(codes));
    // The fast path gives the top 8 bits of the same values.
    AdpcmState fast;
    const auto samples = Decode(fast, codes);
    for (size_t i = 0; i < samples.size(); ++i) ASSERT_EQ(samples[i], predicted[i] >> 4) << i;
  }
}

TEST(Adpcm, DiffersFromSpandspExactlyWhereTheAlternationResetFires) {
  std::mt19937 rng(99);
  std::vector<uint8_t> codes(4000);
  for (auto& b : codes) b = static_cast<uint8_t>(rng());
  // Push the prediction far from silence, then a run of 0/8 codes.
  const size_t runStart = 3000;
  for (size_t i = runStart - 6; i < runStart; ++i) codes[i] = 0x77;
  for (size_t i = runStart; i < runStart + 30; ++i) codes[i] = 0x08;

  AdpcmState ours;
  const auto predicted = DecodePredicted(ours, codes);
  Spandsp peer;
  const auto theirs = peer.Decode(codes);
  ASSERT_EQ(predicted.size(), theirs.size());
  auto firstDifference = [](const auto& a, const auto& b) {
    size_t i = 0;
    while (i < a.size() && a[i] == b[i]) ++i;
    return i;
  };
  // Codes of the run: 0, 8, 0, 8 ... The first 0 follows a 7, so the alternation
  // count starts with the 8 at code 2 * runStart + 1 and reaches 48 at code
  // 2 * runStart + 48: the state after that code is the first to differ (ours is back
  // at silence), and the sample of the next code is the first output to differ.
  const size_t reset = 2 * runStart + 48;
  EXPECT_EQ(firstDifference(predicted, theirs), reset);
  EXPECT_EQ(predicted[reset], 2048);
  AdpcmState fast;
  const auto samples = Decode(fast, codes);
  std::vector<uint8_t> theirSamples;
  for (int p : theirs) theirSamples.push_back(static_cast<uint8_t>(p >> 4));
  EXPECT_EQ(firstDifference(samples, theirSamples), reset + 1);
}

// spandsp's encoder takes 16-bit samples; ours 8-bit ones, which map to (u - 128) << 8.
TEST(Adpcm, EncoderMatchesSpandsp) {
  std::mt19937 rng(5);
  std::vector<uint8_t> samples(1 << 18);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<uint8_t>(128 + 90 * std::sin(i * 0.01) + 30 * std::sin(i * 0.37) + (rng() % 7) - 3);
  AdpcmEncoder ours;
  std::vector<uint8_t> codes(samples.size() / 2);
  codes.resize(ours.Encode(samples, codes.data()));

  std::vector<int16_t> amp;
  for (uint8_t u : samples) amp.push_back(static_cast<int16_t>((u - 128) * 256));
  oki_adpcm_state_t* peer = oki_adpcm_init(nullptr, 32000);
  std::vector<uint8_t> theirs(samples.size() / 2);
  theirs.resize(oki_adpcm_encode(peer, theirs.data(), amp.data(), static_cast<int>(amp.size())));
  oki_adpcm_free(peer);
  // No 0/8 run of 48 occurs in this signal, so the streams are equal.
  EXPECT_EQ(codes, theirs);
}

}  // namespace
}  // namespace audio

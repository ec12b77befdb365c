// Codec throughput in samples per second, ours against spandsp on the same data in
// the same run: OKI ADPCM decode and encode, G.711 expansion and compression.
#include <benchmark/benchmark.h>
#include <spandsp.h>

#include <cmath>
#include <random>
#include <vector>

#include "audio/adpcm.h"
#include "audio/g711.h"
#include "audio/vox_format.h"

namespace {

constexpr size_t kSamples = 1 << 20;

const std::vector<uint8_t>& AdpcmCodes() {
  static const std::vector<uint8_t> codes = [] {
    std::mt19937 rng(1);
    std::vector<uint8_t> v(kSamples / 2);
    for (auto& b : v) b = static_cast<uint8_t>(rng());
    return v;
  }();
  return codes;
}

// A voice-like signal as 8-bit unsigned samples, and the same as 16-bit for spandsp.
const std::vector<uint8_t>& Linear8() {
  static const std::vector<uint8_t> samples = [] {
    std::mt19937 rng(2);
    std::vector<uint8_t> v(kSamples);
    for (size_t i = 0; i < v.size(); ++i) {
      const double t = static_cast<double>(i);
      v[i] = static_cast<uint8_t>(128 + 70 * std::sin(t * 0.11) + 30 * std::sin(t * 0.37) + (rng() % 9) - 4);
    }
    return v;
  }();
  return samples;
}

const std::vector<int16_t>& Linear16() {
  static const std::vector<int16_t> samples = [] {
    std::vector<int16_t> v;
    for (uint8_t u : Linear8()) v.push_back(static_cast<int16_t>((u - 128) * 256));
    return v;
  }();
  return samples;
}

void Finish(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kSamples));
}

// ADPCM as a recording holds it: the voice-like signal through our encoder (no 0/8 run
// of 48, so both decoders do the same work).
const std::vector<uint8_t>& VoiceCodes() {
  static const std::vector<uint8_t> codes = [] {
    audio::AdpcmEncoder encoder;
    std::vector<uint8_t> v(kSamples / 2);
    v.resize(encoder.Encode(Linear8(), v.data()));
    return v;
  }();
  return codes;
}

// Argument 0: random codes (the worst case: the prediction often hits its limits);
// argument 1: voice.
const std::vector<uint8_t>& DecodeInput(const benchmark::State& state) {
  return state.range(0) == 0 ? AdpcmCodes() : VoiceCodes();
}

void BM_AdpcmDecode_Ours(benchmark::State& state) {
  const auto& codes = DecodeInput(state);
  std::vector<uint8_t> out(kSamples);
  for (auto _ : state) {
    audio::AdpcmState s;
    audio::AdpcmDecode(s, codes, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  Finish(state);
}
BENCHMARK(BM_AdpcmDecode_Ours)->Arg(0)->Arg(1);

void BM_AdpcmDecode_Spandsp(benchmark::State& state) {
  const auto& codes = DecodeInput(state);
  std::vector<int16_t> out(kSamples);
  for (auto _ : state) {
    oki_adpcm_state_t* s = oki_adpcm_init(nullptr, 32000);
    oki_adpcm_decode(s, out.data(), codes.data(), static_cast<int>(codes.size()));
    oki_adpcm_free(s);
    benchmark::DoNotOptimize(out.data());
  }
  Finish(state);
}
BENCHMARK(BM_AdpcmDecode_Spandsp)->Arg(0)->Arg(1);

void BM_AdpcmEncode_Ours(benchmark::State& state) {
  std::vector<uint8_t> out(kSamples / 2);
  for (auto _ : state) {
    audio::AdpcmEncoder encoder;
    benchmark::DoNotOptimize(encoder.Encode(Linear8(), out.data()));
  }
  Finish(state);
}
BENCHMARK(BM_AdpcmEncode_Ours);

void BM_AdpcmEncode_Spandsp(benchmark::State& state) {
  std::vector<uint8_t> out(kSamples / 2);
  for (auto _ : state) {
    oki_adpcm_state_t* s = oki_adpcm_init(nullptr, 32000);
    benchmark::DoNotOptimize(oki_adpcm_encode(s, out.data(), Linear16().data(), static_cast<int>(kSamples)));
    oki_adpcm_free(s);
  }
  Finish(state);
}
BENCHMARK(BM_AdpcmEncode_Spandsp);

void BM_G711Expand_Ours(benchmark::State& state) {
  std::vector<uint8_t> out(kSamples);
  for (auto _ : state) {
    audio::CompandExpand(audio::kLawMulaw, Linear8(), out.data());
    benchmark::DoNotOptimize(out.data());
  }
  Finish(state);
}
BENCHMARK(BM_G711Expand_Ours);

void BM_G711Expand_Spandsp(benchmark::State& state) {
  std::vector<int16_t> out(kSamples);
  for (auto _ : state) {
    const uint8_t* in = Linear8().data();
    for (size_t i = 0; i < kSamples; ++i) out[i] = ulaw_to_linear(in[i]);
    benchmark::DoNotOptimize(out.data());
  }
  Finish(state);
}
BENCHMARK(BM_G711Expand_Spandsp);

void BM_G711Compress_Ours(benchmark::State& state) {
  // In place; later passes compress codes again, which costs the same table lookups.
  std::vector<uint8_t> samples = Linear8();
  for (auto _ : state) {
    audio::CompandCompress(audio::kLawMulaw, samples);
    benchmark::DoNotOptimize(samples.data());
  }
  Finish(state);
}
BENCHMARK(BM_G711Compress_Ours);

void BM_G711Compress_Spandsp(benchmark::State& state) {
  std::vector<uint8_t> out(kSamples);
  for (auto _ : state) {
    const int16_t* in = Linear16().data();
    for (size_t i = 0; i < kSamples; ++i) out[i] = linear_to_ulaw(in[i]);
    benchmark::DoNotOptimize(out.data());
  }
  Finish(state);
}
BENCHMARK(BM_G711Compress_Spandsp);

}  // namespace

BENCHMARK_MAIN();

// G.711 and OKI ADPCM as wave-service codecs.
//
// G.711 goes between codes and 16-bit samples at full precision, both ways the
// standard tables. ADPCM decodes and encodes through the same 8-bit samples as the
// VOX converter, so ADPCM played or recorded through the sound card is what the
// converter gives for the same data.
#include "audio/wave_codecs.h"

#include <memory>
#include <vector>

#include "audio/adpcm.h"
#include "audio/g711.h"
#include "platform/wave/wave.h"

namespace audio {
namespace {

using Decoder = std::function<void(std::span<const std::uint8_t>, std::vector<std::int16_t>&)>;
using Encoder = std::function<void(std::span<const std::int16_t>, std::vector<std::uint8_t>&)>;

std::uint8_t To8Bit(std::int16_t s) { return static_cast<std::uint8_t>((s >> 8) + 128); }

template <int (*Expand)(std::uint8_t), std::uint8_t (*Compress)(int)>
platform::WaveCodec G711Codec(std::uint16_t tag) {
  platform::WaveCodec codec;
  codec.tag = tag;
  codec.make_decoder = []() -> Decoder {
    return [](std::span<const std::uint8_t> in, std::vector<std::int16_t>& out) {
      for (std::uint8_t code : in) out.push_back(static_cast<std::int16_t>(Expand(code)));
    };
  };
  codec.make_encoder = []() -> Encoder {
    return [](std::span<const std::int16_t> in, std::vector<std::uint8_t>& out) {
      for (std::int16_t s : in) out.push_back(Compress(s));
    };
  };
  return codec;
}

platform::WaveCodec AdpcmCodec() {
  platform::WaveCodec codec;
  codec.tag = kWaveTagOkiAdpcm;
  codec.make_decoder = []() -> Decoder {
    auto state = std::make_shared<AdpcmState>();
    return [state](std::span<const std::uint8_t> in, std::vector<std::int16_t>& out) {
      std::vector<std::uint8_t> samples(in.size() * 2);
      AdpcmDecode(*state, in, samples.data());
      for (std::uint8_t u : samples) out.push_back(static_cast<std::int16_t>((u - 128) * 256));
    };
  };
  codec.make_encoder = []() -> Encoder {
    auto encoder = std::make_shared<AdpcmEncoder>();
    return [encoder](std::span<const std::int16_t> in, std::vector<std::uint8_t>& out) {
      std::vector<std::uint8_t> samples(in.size());
      for (std::size_t i = 0; i < in.size(); ++i) samples[i] = To8Bit(in[i]);
      std::vector<std::uint8_t> codes((samples.size() + 1) / 2);
      codes.resize(encoder->Encode(samples, codes.data()));
      out.insert(out.end(), codes.begin(), codes.end());
    };
  };
  return codec;
}

int AlawExpand(std::uint8_t code) { return g711::AlawToLinear16(code); }
int MulawExpand(std::uint8_t code) { return g711::MulawToLinear16(code); }
std::uint8_t AlawCompress(int linear) { return g711::Linear16ToAlaw(linear); }
std::uint8_t MulawCompress(int linear) { return g711::Linear16ToMulaw(linear); }

}  // namespace

void InstallWaveCodecs() {
  platform::InstallWaveCodec(G711Codec<AlawExpand, AlawCompress>(kWaveTagAlaw));
  platform::InstallWaveCodec(G711Codec<MulawExpand, MulawCompress>(kWaveTagMulaw));
  platform::InstallWaveCodec(AdpcmCodec());
}

}  // namespace audio

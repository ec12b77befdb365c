// The codecs installed in the wave service: companded and ADPCM data played and
// recorded through the mapper on the file driver.
#include "audio/wave_codecs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "audio/adpcm.h"
#include "audio/g711.h"
#include "tests/platform/wave/wave_fixture.h"

namespace wave_test {
namespace {

namespace fs = std::filesystem;

// Builds a mono format record for the tag at the given rate. OKI ADPCM is declared as 4 bits per
// sample, so its byte rate is half the sample rate (6000 Hz gives 3000 bytes per second). The
// other tags use one byte per sample, so their byte rate equals the sample rate.
WAVEFORMATEX CodecFormat(WORD tag, DWORD rate) {
  WAVEFORMATEX f;
  f.wFormatTag = tag;
  f.nChannels = 1;
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = tag == audio::kWaveTagOkiAdpcm ? 4 : 8;
  f.nBlockAlign = 1;
  f.nAvgBytesPerSec = tag == audio::kWaveTagOkiAdpcm ? rate / 2 : rate;
  return f;
}

// Serializes samples little-endian, low byte first, so -2 (0xFFFE) becomes FE FF, the byte order
// the WAV comparison expects.
std::vector<std::uint8_t> Pcm16Bytes(const std::vector<std::int16_t>& samples) {
  std::vector<std::uint8_t> bytes;
  for (std::int16_t s : samples) {
    bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8));
  }
  return bytes;
}

std::vector<std::uint8_t> RandomBytes(std::size_t n) {
  // The fixed seed gives the same bytes on every run, so the expected decodes computed here match
  // what is written to the device.
  std::mt19937 random(7);
  std::vector<std::uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

TEST(WaveCodecs, PlayThroughTheMapperAsSixteenBitPcm) {
  audio::InstallWaveCodecs();
  // 3001 bytes are later split into buffers of 1000 and 2001, so each decoder sees a boundary
  // mid-stream.
  const std::vector<std::uint8_t> data = RandomBytes(3001);
  std::vector<std::int16_t> mulaw;
  std::vector<std::int16_t> alaw;
  for (std::uint8_t code : data) {
    // The reference output decodes every byte as a G.711 code, since random bytes cover all code
    // values.
    mulaw.push_back(static_cast<std::int16_t>(audio::g711::MulawToLinear16(code)));
    alaw.push_back(static_cast<std::int16_t>(audio::g711::AlawToLinear16(code)));
  }
  std::vector<std::int16_t> adpcm;
  {
    audio::AdpcmState state;
    // Each ADPCM byte yields two 8-bit samples, so the sample buffer is twice the input size.
    std::vector<std::uint8_t> samples(data.size() * 2);
    audio::AdpcmDecode(state, data, samples.data());
    // Unsigned 8-bit samples become signed 16-bit by recentering at 128 and scaling by 256, e.g.
    // 0x80 gives 0 and 0xFF gives 32512.
    for (std::uint8_t u : samples) adpcm.push_back(static_cast<std::int16_t>((u - 128) * 256));
  }
  struct Case {
    const char* what;
    WORD tag;
    DWORD rate;
    std::vector<std::int16_t> expected;
  };
  const Case cases[] = {
      {"mu-law", audio::kWaveTagMulaw, 8000, mulaw},
      {"A-law", audio::kWaveTagAlaw, 8000, alaw},
      // The ADPCM state carries from one buffer to the next.
      {"OKI ADPCM", audio::kWaveTagOkiAdpcm, 6000, adpcm},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WaveMachine machine("file");
    Listener listener;
    const WAVEFORMATEX format = CodecFormat(c.tag, c.rate);
    HWAVEOUT out = nullptr;
    // Querying device 0 directly must refuse the codec format; only the mapper path below accepts
    // it.
    EXPECT_EQ(waveOutOpen(&out, 0, &format, 0, 0, WAVE_FORMAT_QUERY), WAVERR_BADFORMAT);
    ASSERT_EQ(waveOutOpen(&out, WAVE_MAPPER, &format, listener.hwnd(), 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
    // The headers point into a writable copy because lpData is a non-const pointer and data is
    // const.
    std::vector<std::uint8_t> copy = data;
    WAVEHDR first;
    first.lpData = reinterpret_cast<char*>(copy.data());
    first.dwBufferLength = 1000;
    WAVEHDR rest;
    rest.lpData = reinterpret_cast<char*>(copy.data()) + 1000;
    rest.dwBufferLength = static_cast<DWORD>(copy.size() - 1000);
    // The expected output is decoded from all 3001 bytes as one stream, so for ADPCM the two
    // writes only match if decoder state crosses the 1000-byte boundary.
    for (WAVEHDR* h : {&first, &rest}) {
      ASSERT_EQ(waveOutPrepareHeader(out, h, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
      ASSERT_EQ(waveOutWrite(out, h, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    // One MM_WOM_DONE is awaited per header before closing.
    listener.WaitFor(MM_WOM_DONE, 2);
    ASSERT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
    listener.WaitFor(MM_WOM_CLOSE);
    // The device output read back from out/0001.wav must be 16-bit PCM at the codec's rate,
    // holding exactly the reference decode.
    EXPECT_EQ(ReadBytes(machine.wave() / "out" / "0001.wav"), WavFile(Pcm(c.rate, 16), Pcm16Bytes(c.expected)));
  }
}

// Records `seconds` of the format in 4096-byte buffers, the last one cut to what is left.
std::vector<std::uint8_t> Record(const WAVEFORMATEX& format, int seconds) {
  Listener listener;
  HWAVEIN in = nullptr;
  EXPECT_EQ(waveInOpen(&in, WAVE_MAPPER, &format, listener.hwnd(), 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
  // The total is seconds times the byte rate: 5 s of mu-law at 8000 Hz is 40000 bytes, and 5 s of
  // ADPCM at 6000 Hz is 15000.
  std::size_t left = static_cast<std::size_t>(seconds) * format.nAvgBytesPerSec;
  std::vector<std::vector<std::uint8_t>> data;
  std::vector<WAVEHDR> headers;
  // 40000 bytes split into nine 4096-byte buffers and a last one of 3136.
  while (left > 0) {
    data.emplace_back(std::min<std::size_t>(left, 4096));
    left -= data.back().size();
  }
  // The headers vector is sized once before any header address is handed to the driver, so those
  // addresses never move.
  headers.resize(data.size());
  for (std::size_t i = 0; i < data.size(); ++i) {
    headers[i].lpData = reinterpret_cast<char*>(data[i].data());
    headers[i].dwBufferLength = static_cast<DWORD>(data[i].size());
    EXPECT_EQ(waveInPrepareHeader(in, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInAddBuffer(in, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  }
  EXPECT_EQ(waveInStart(in), MMSYSERR_NOERROR);
  // One MM_WIM_DATA is expected per queued buffer.
  listener.WaitFor(MM_WIM_DATA, headers.size());
  EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
  listener.WaitFor(MM_WIM_CLOSE);
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < data.size(); ++i) {
    // Only dwBytesRecorded bytes of each buffer are kept, so unfilled tails are dropped.
    bytes.insert(bytes.end(), data[i].begin(), data[i].begin() + headers[i].dwBytesRecorded);
  }
  return bytes;
}

TEST(WaveCodecs, RecordThroughTheMapper) {
  audio::InstallWaveCodecs();
  WaveMachine machine("file");
  // A queued input of 16-bit samples at 8000 Hz, then silence.
  std::vector<std::int16_t> input;
  // One second of samples, each within [-30000, 29999], so none clips at the 16-bit range.
  for (int i = 0; i < 8000; ++i) input.push_back(static_cast<std::int16_t>((i * 977) % 60000 - 30000));
  fs::create_directories(machine.wave() / "in");
  const auto wav = WavFile(Pcm(8000, 16), Pcm16Bytes(input));
  std::ofstream(machine.wave() / "in" / "speech.wav", std::ios::binary)
      .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));

  const auto mulaw = Record(CodecFormat(audio::kWaveTagMulaw, 8000), 5);
  ASSERT_EQ(mulaw.size(), 40000u);
  std::vector<std::uint8_t> expected;
  for (std::int16_t s : input) expected.push_back(audio::g711::Linear16ToMulaw(s));
  // The input covers 8000 of the 40000 recorded bytes; the rest must be the mu-law code for 0.
  expected.resize(40000, audio::g711::Linear16ToMulaw(0));
  EXPECT_EQ(mulaw, expected);

  // Five seconds of ADPCM at 6000 Hz: 15000 bytes, silence encoded as the VOX
  // converter encodes it.
  const auto adpcm = Record(CodecFormat(audio::kWaveTagOkiAdpcm, 6000), 5);
  ASSERT_EQ(adpcm.size(), 15000u);
  audio::AdpcmEncoder encoder;
  // 30000 unsigned 8-bit samples at the midpoint 0x80 encode, two per byte, into the 15000
  // expected bytes, using a fresh encoder state.
  std::vector<std::uint8_t> silence(30000, 0x80);
  std::vector<std::uint8_t> codes(15000);
  encoder.Encode(silence, codes.data());
  EXPECT_EQ(adpcm, codes);
}

TEST(WaveCodecs, OtherTagsStayRefused) {
  audio::InstallWaveCodecs();
  WaveMachine machine("file");
  // Tags other than the installed codecs must still be refused even through the mapper.
  for (WORD tag : {WORD{2}, WORD{0x11}, WORD{0x31}}) {
    SCOPED_TRACE(tag);
    const WAVEFORMATEX format = CodecFormat(tag, 8000);
    HWAVEOUT out = nullptr;
    EXPECT_EQ(waveOutOpen(&out, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), WAVERR_BADFORMAT);
  }
}

}  // namespace
}  // namespace wave_test

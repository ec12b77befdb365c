// The sound card's device-free parts: the sine table and tone synthesis, the tone
// list check, DTMF lists (heard back by spandsp's receiver), volume and speed
// arithmetic, device error texts, and the VOX region list as one stream.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "audio/adpcm.h"
#include "audio/device_errors.h"
#include "audio/dtmf_tones.h"
#include "audio/play_sources.h"
#include "audio/playback_settings.h"
#include "audio/record_sinks.h"
#include "audio/tone_synth.h"

extern "C" {
#include <spandsp.h>
}

namespace audio {
namespace {

// Runs a ToneGenerator until Fill returns 0 and appends the filled prefix of each chunk. The chunk
// size is a parameter so a test can check that buffer boundaries do not change the stream.
std::vector<uint8_t> Render(std::vector<Tone> tones, size_t chunk = 4096) {
  ToneGenerator g(std::move(tones));
  std::vector<uint8_t> all, buf(chunk);
  while (size_t n = g.Fill(buf)) all.insert(all.end(), buf.begin(), buf.begin() + static_cast<long>(n));
  return all;
}

// The sample rule written out independently: step x i in 64 bits.
uint8_t Expected(int f1, int a1, int f2, int a2, uint64_t i) {
  // Holds the 1024-entry table rule: trunc(128·sin) clamped to [-128, 127], with entry 1023 forced
  // to -1. Traced: k=1023 gives trunc(-0.785) = 0, so the special case is what makes it -1. k=256
  // gives 128, which is clamped to 127.
  auto sine = [](uint64_t k) -> int {
    if (k == 1023) return -1;
    double v = std::trunc(128.0 * std::sin(2.0 * std::numbers::pi * static_cast<double>(k) / 1024.0));
    return static_cast<int>(std::clamp(v, -128.0, 127.0));
  };
  auto part = [&](int f, int a) {
    // The step is in tenths of a table entry per sample. The index is step·i/10 mod 1024. At 1000
    // Hz the step is 1280, so each sample advances 128 entries. At 697 Hz, 7137280/8000 truncates
    // to 892.
    const uint64_t step = static_cast<uint64_t>(f) * 10240 / 8000;
    // The arithmetic shift by 4 divides by 16, rounding toward minus infinity. With amplitude 8,
    // 127 becomes 63 and -128 becomes -64. With amplitude 16, the table value passes through
    // unchanged.
    return static_cast<int8_t>((sine(step * i / 10 % 1024) * a) >> 4);
  };
  // Samples are unsigned 8-bit centred on 128. The second tone counts only when its frequency is
  // nonzero. Amplitudes summing to at most 16 keep the total in 0..255.
  int v = part(f1, a1) + 128;
  if (f2 != 0) v += part(f2, a2);
  return static_cast<uint8_t>(v);
}

// Entries 2 and 1022 show truncation toward zero (1.57 becomes 1, -1.57 becomes -1). Entry 128 is
// trunc(90.5). Entry 256 is clamped from 128.
TEST(ToneSynthesis, SineTableEntries) {
  const struct {
    size_t k;
    int value;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {256, 127}, {512, 0}, {768, -128}, {1022, -1}, {1023, -1}, {128, 90}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.k);
    EXPECT_EQ(kToneSineTable[c.k], c.value);
  }
}

TEST(ToneSynthesis, SamplesFollowTheRuleAcrossBuffersAndHours) {
  // A one-hour 4000 Hz tone: the samples after 52 s are where 32-bit products wrap.
  const Tone hour{4000, 1000, 8, 8, 3'600'000};
  ToneGenerator g({hour});
  std::vector<uint8_t> buf(4096);
  uint64_t i = 0;
  // This checks samples 480000 to 499999, 60 s in. Every Fill up to there must return a full
  // buffer because the hour-long tone has not ended. The loop stops after the buffer that reaches
  // checkTo, so i may pass it.
  const uint64_t checkFrom = 60ull * 8000, checkTo = checkFrom + 20000;
  while (i < checkTo) {
    const size_t n = g.Fill(buf);
    ASSERT_EQ(n, buf.size());
    for (size_t j = 0; j < n; ++j, ++i) {
      if (i >= checkFrom && i < checkTo) {
        ASSERT_EQ(buf[j], Expected(4000, 8, 1000, 8, i)) << i;
      }
    }
  }
  // Odd buffer sizes give the same stream as whole ones.
  const std::vector<Tone> list = {{440, 0, 16, 0, 30}, {0, 0, 0, 0, 7}, {697, 1209, 5, 5, 25}};
  // A 37-byte buffer splits tones mid-way. Equal output means the generator carries its phase and
  // position within a tone across Fill calls.
  EXPECT_EQ(Render(list, 37), Render(list));
  // Durations are milliseconds at 8 samples per ms: 30 + 7 + 25 = 62 ms gives 496 samples.
  EXPECT_EQ(Render(list).size(), ToneListSamples(list));
}

TEST(ToneSynthesis, ListCheck) {
  const struct {
    const char* name;
    Tone tone;
    bool valid;
  } cases[] = {
      {"plain dual", {697, 1209, 8, 8, 200}, true},
      {"frequency 4001", {4001, 0, 8, 0, 200}, false},
      {"second frequency 4001", {400, 4001, 8, 8, 200}, false},
      {"amplitude 17", {400, 0, 17, 0, 200}, false},
      {"amplitude sum 17", {400, 500, 9, 8, 200}, false},
      {"an hour", {400, 0, 8, 0, 3'600'000}, true},
      {"over an hour", {400, 0, 8, 0, 3'600'001}, false},
      {"silence with odd values", {0, 9999, 99, 99, 50}, true},
      {"negative frequency", {-400, 0, 8, 0, 200}, false},
      {"negative second frequency", {400, -5, 8, 8, 200}, false},
      {"negative amplitude", {400, 500, -8, 8, 200}, false},
      {"negative duration", {400, 0, 8, 0, -1}, false},
      {"silence of negative duration", {0, 0, 0, 0, -50}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case follows a valid silence, so the check must judge every entry and not only the
    // first. A silence (first frequency 0) passes with any other frequency and amplitude, but not
    // with a negative duration.
    const Tone list[] = {{0, 0, 0, 0, 10}, c.tone};
    EXPECT_EQ(ToneListValid(list), c.valid);
  }
}

// Maps unsigned 8-bit to signed 16-bit by (v − 128)·256, so 0 becomes -32768 and 255 becomes
// 32512. It feeds everything to one spandsp receiver in a single call, then reads at most 63
// digits into a zeroed buffer so the result stays terminated.
std::string Hear(const std::vector<uint8_t>& pcm8) {
  std::vector<int16_t> linear(pcm8.size());
  for (size_t i = 0; i < pcm8.size(); ++i) linear[i] = static_cast<int16_t>((pcm8[i] - 128) * 256);
  // 800 samples is 100 ms at 8 kHz.
  linear.resize(linear.size() + 800, 0);  // let the receiver see the last digit end
  dtmf_rx_state_t* rx = dtmf_rx_init(nullptr, nullptr, nullptr);
  dtmf_rx(rx, linear.data(), static_cast<int>(linear.size()));
  char digits[64] = {};
  dtmf_rx_get(rx, digits, sizeof digits - 1);
  dtmf_rx_free(rx);
  return digits;
}

TEST(Dtmf, ToneListsAndWhatAReceiverHears) {
  const struct {
    const char* text;
    std::string heard;
    size_t tones;
  } cases[] = {
      {"1#", "1#", 3}, {"1-2", "12", 3}, {"abcd*0", "ABCD*0", 11}, {"x y", "", 0}, {"", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // In the cases, "-" adds no tone, lower-case letters are heard as upper case, and six digits
    // give 6 tones plus 5 gaps. "x y" yields no tones at all.
    const std::vector<Tone> tones = DtmfToneList(c.text);
    EXPECT_EQ(tones.size(), c.tones);
    EXPECT_EQ(Hear(Render(tones)), c.heard);
  }
  // "1#": 697+1209 Hz for 200 ms, 50 ms silence, 941+1477 Hz for 200 ms, sample by sample.
  const std::vector<uint8_t> pcm = Render(DtmfToneList("1#"));
  // 450 ms × 8 = 3600 samples: 1600 of tone, 400 of silence at 128, then 1600 of tone.
  ASSERT_EQ(pcm.size(), 450u * 8);
  for (uint64_t i = 0; i < 1600; ++i) ASSERT_EQ(pcm[i], Expected(697, 5, 1209, 5, i)) << i;
  for (uint64_t i = 1600; i < 2000; ++i) ASSERT_EQ(pcm[i], 128) << i;
  // The index restarts at 0, so each digit's tone begins at phase zero.
  for (uint64_t i = 0; i < 1600; ++i) ASSERT_EQ(pcm[2000 + i], Expected(941, 5, 1477, 5, i)) << i;
  // 40 digits: 32 played, 63 entries.
  EXPECT_EQ(DtmfToneList(std::string(40, '5')).size(), 63u);
}

TEST(PlaybackSettings, VolumeAndSpeed) {
  const struct {
    int setting;
    uint32_t level;
    uint32_t rate;
  } cases[] = {{-11, 0, 0x2000},     {-10, 0, 0x2000},       {-5, 16383, 0x9000},    {0, 32767, 0x10000},
               {1, 36044, 0x1E666},  {10, 65535, 0xA0000},   {99, 65535, 0xA0000}};
  // Settings below -10 act as -10, and above 10 act as 10. Level is 32767 at 0 and 65535 at 10.
  // The rate runs from 0x2000 at -10 through 0x10000 at 0 to 0xA0000 at 10.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    EXPECT_EQ(VolumeLevel(c.setting), c.level);
    // The stereo value carries the same level in both 16-bit halves, e.g. 32767 gives 0x7FFF7FFF.
    EXPECT_EQ(StereoVolume(c.setting), c.level | (c.level << 16));
    EXPECT_EQ(PlaybackRate(c.setting), c.rate);
  }
}

TEST(DeviceErrors, Texts) {
  const struct {
    uint32_t code;
    const char* text;
  } cases[] = {{0, "Unknown error code."},
               {1, "unspecified error"},
               {12, "handle being used simultaneously on another thread (eg callback)"},
               {20, "driver does not call DriverCallback"},
               {21, "Unknown error code."},
               {32, "Unsupported wave format. Attempted to open the Wave Device with an unsupported waveform-audio "
                    "format."},
               {35, "Device is synchronous. The device is synchronous but waveOutOpen was called without using the "
                    "WAVE_ALLOWSYNC flag."},
               {36, "Unknown error code."}};
  // Codes 0, 21 and 36 sit just outside numbered texts and all give the unknown-code text.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_STREQ(WaveDeviceErrorText(c.code), c.text);
  }
}

// mkstemp creates a uniquely named file and writes the chosen name into the buffer. The destructor
// closes and unlinks it. After the constructor the descriptor is left at the file's end, so
// lseek(fd, 0, SEEK_END) reports its size.
class TempFile {
 public:
  explicit TempFile(const std::vector<uint8_t>& bytes) {
    char name[] = "/tmp/qrvlx-soundcard-XXXXXX";
    fd_ = mkstemp(name);
    path_ = name;
    EXPECT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  ~TempFile() {
    close(fd_);
    unlink(path_.c_str());
  }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  std::string path_;
};

// Same loop as Render, over a PlaySource: it stops when Read returns 0.
std::vector<uint8_t> Drain(PlaySource& source, size_t chunk) {
  std::vector<uint8_t> all, buf(chunk);
  while (size_t n = source.Read(buf)) all.insert(all.end(), buf.begin(), buf.begin() + static_cast<long>(n));
  return all;
}

TEST(VoxRegionList, RegionsOfOneFilePlayAsTheWholeFile) {
  std::mt19937 rng(7);
  // 10001 random bytes are decoded whole into 20002 samples, two per byte. This one-shot decode is
  // the reference.
  std::vector<uint8_t> adpcm(10001);
  for (auto& b : adpcm) b = static_cast<uint8_t>(rng());
  TempFile file(adpcm);
  std::vector<uint8_t> whole(adpcm.size() * 2);
  AdpcmState state;
  AdpcmDecode(state, adpcm, whole.data());

  std::vector<uint8_t> io(4096);
  // Regions are {descriptor, offset, length} and cover the file exactly: 0..2999, 3000..8000,
  // 8001..10000. Attach returns 0 when all of them are accepted.
  const VoxRegion regions[] = {{file.fd(), 0, 3000}, {file.fd(), 3000, 5001}, {file.fd(), 8001, 2000}};
  VoxRegionList list;
  ASSERT_EQ(list.Attach(regions), 0u);
  VoxPlaySource source;
  // The lambda adapts the list to the source's read callback: bytes read go to got, and end is set
  // when the list is used up.
  ASSERT_EQ(source.Init(VoxFormat{1, kCodingAdpcm, kLawLinear},
                        [&list](std::span<uint8_t> b, size_t& got, bool& end) { return list.Read(b, got, end); }, io),
            0);
  // Matching the one-shot decode means ADPCM state carries across region boundaries.
  EXPECT_EQ(Drain(source, 4096), whole);

  // A region past the end of the file is cut short and the next one still plays.
  const VoxRegion cut[] = {{file.fd(), 10000, 500}, {file.fd(), 0, 2}};
  ASSERT_EQ(list.Attach(cut), 0u);
  std::vector<uint8_t> raw(16), got;
  size_t n = 0;
  bool end = false;
  // Reads 16 bytes at a time until the list reports its end. The return value of Read is not used;
  // each call's count comes back in n.
  while (!end) {
    (void)list.Read(raw, n, end);
    got.insert(got.end(), raw.begin(), raw.begin() + static_cast<long>(n));
  }
  EXPECT_EQ(got, (std::vector<uint8_t>{adpcm[10000], adpcm[0], adpcm[1]}));

  // A region whose file cannot be attached fails the list.
  const VoxRegion bad[] = {{file.fd(), 0, 10}, {-1, 0, 10}};
  // A region with descriptor -1 makes Attach return nonzero even though the region before it is
  // valid.
  EXPECT_NE(list.Attach(bad), 0u);
}

TEST(VoxRecordSink, AdpcmWritesHalfTheCapturedBytes) {
  TempFile file({});
  std::vector<uint8_t> io(4096);
  VoxRecordSink sink(file.fd(), VoxFormat{1, kCodingAdpcm, kLawLinear}, io);
  // 4096·3 + 10 = 12298 captured samples, three times the io buffer and more. ADPCM packs two per
  // byte, so 6149 bytes land in the file.
  std::vector<uint8_t> captured(4096 * 3 + 10, 128);
  ASSERT_TRUE(sink.Write(captured));
  EXPECT_EQ(lseek(file.fd(), 0, SEEK_END), static_cast<off_t>(captured.size() / 2));

  // A sink whose file cannot be written fails.
  const int readOnly = open("/dev/null", O_RDONLY);
  VoxRecordSink broken(readOnly, VoxFormat{1, kCodingByte, kLawMulaw}, io);
  std::vector<uint8_t> some(100, 128);
  EXPECT_FALSE(broken.Write(some));
  close(readOnly);
}

}  // namespace
}  // namespace audio

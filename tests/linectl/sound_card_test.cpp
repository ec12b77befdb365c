// The sound-card methods and the "Wave" back end end to end: a control on
// PHONELINE_WAV plays and records through the engine on the file, null, none and
// ALSA wave drivers; what was played is read back from the driver's files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "audio/adpcm.h"
#include "audio/g711.h"
#include "linectl_fixture.h"
#include "platform/kernel/sysinfo.h"
#include "tests/support/scoped_env.h"
#include "tests/support/test_main.h"
#include "tests/support/wave_bytes.h"

extern "C" {
#include <spandsp.h>
}

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using qrvlx::app::Value;

// The phone line that Start assigns, which puts the control on the sound card.
constexpr std::int16_t kPhoneLineWav = 9999;


void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reads the whole file as bytes; a missing file gives an empty vector.
Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads four bytes little-endian from `at`, which needs at + 3 inside the vector. The top byte is
// widened before its shift by 24, so the int promotion does not overflow.
std::uint32_t Le32(const Bytes& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// The data chunk of a WAVE file.
Bytes Data(const fs::path& path) {
  // Skips the 12-byte RIFF header and walks the chunks, each an 8-byte header and its body. For a
  // WaveFile result, fmt starts at 12 with size 16, data at 12 + 8 + 16 = 36, and its body at 44.
  // The body is cut at the end of the file; no data chunk gives an empty vector.
  const Bytes file = ReadFile(path);
  std::size_t pos = 12;
  while (pos + 8 <= file.size()) {
    const std::uint32_t size = Le32(file, pos + 4);
    if (std::equal(file.begin() + static_cast<long>(pos), file.begin() + static_cast<long>(pos) + 4, "data"))
      return Bytes(file.begin() + static_cast<long>(pos) + 8,
                   file.begin() + static_cast<long>(std::min<std::size_t>(file.size(), pos + 8 + size)));
    // An odd-sized chunk is followed by one pad byte.
    pos += 8 + size + (size & 1);
  }
  return {};
}

// A 44-byte mono header for `data`: block align 1 and byte rate equal to the sample rate, or half
// of it for 4 bits (8000 Hz gives 4000).
Bytes WaveFile(const Bytes& data, unsigned rate, unsigned tag, unsigned bits = 8) {
  Bytes w;
  auto u32 = [&w](unsigned v) { for (int i = 0; i < 4; ++i) w.push_back(static_cast<std::uint8_t>(v >> (8 * i))); };
  auto u16 = [&w](unsigned v) { for (int i = 0; i < 2; ++i) w.push_back(static_cast<std::uint8_t>(v >> (8 * i))); };
  auto id = [&w](const char* t) { for (int i = 0; i < 4; ++i) w.push_back(static_cast<std::uint8_t>(t[i])); };
  id("RIFF"); u32(static_cast<unsigned>(36 + data.size())); id("WAVE");
  id("fmt "); u32(16); u16(tag); u16(1); u32(rate); u32(bits == 4 ? rate / 2 : rate); u16(1); u16(bits);
  id("data"); u32(static_cast<unsigned>(data.size()));
  w.insert(w.end(), data.begin(), data.end());
  return w;
}

bool Logged(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

// Unsigned 8-bit samples centred on 128 become signed 16-bit by (b - 128) * 256; for example, 200
// becomes 18432. Eight hundred zero samples follow the audio before the spandsp DTMF receiver
// runs, and the detected digits come back as text.
std::string Hear(const Bytes& pcm8) {
  std::vector<std::int16_t> linear(pcm8.size() + 800, 0);
  for (std::size_t i = 0; i < pcm8.size(); ++i) linear[i] = static_cast<std::int16_t>((pcm8[i] - 128) * 256);
  dtmf_rx_state_t* rx = dtmf_rx_init(nullptr, nullptr, nullptr);
  dtmf_rx(rx, linear.data(), static_cast<int>(linear.size()));
  // The last of the 64 bytes is never handed to dtmf_rx_get, so the result always ends in a zero.
  char digits[64] = {};
  dtmf_rx_get(rx, digits, sizeof digits - 1);
  dtmf_rx_free(rx);
  return digits;
}

using testing_support::ScopedEnv;

// A form whose one control holds the sound card of a fresh machine root.
class SoundCard : public ::testing::Test {
 protected:
  // Sets QRVLX_AUDIO to the wave driver, can write LogStartup into qrvlx.ini, then makes the form
  // and control, turns ErrorPopup off and assigns kPhoneLineWav. It may be called again after
  // form_.reset(): the emplace replaces the previous driver variable.
  void Start(const std::string& audio, bool logStartup = false) {
    audio_.emplace("QRVLX_AUDIO", audio);
    if (logStartup) std::ofstream(platform::GetWindowsDirectory().value() + "/qrvlx.ini") << "[Control]\nLogStartup=Yes\n";
    form_.emplace(true);
    line_ = form_->AddLine("Line1");
    ASSERT_NE(line_, nullptr);
    ASSERT_TRUE(line_->Set("ErrorPopup", false).has_value());
    auto assigned = line_->SetPhoneLine(kPhoneLineWav);
    ASSERT_TRUE(assigned.has_value()) << assigned.error().description;
  }
  // The form is destroyed here, before the fixture's members go.
  void TearDown() override { form_.reset(); }

  // The error number of a method (0 on success) and its text.
  int Call(const std::string& method, std::vector<Value> args, std::string* text = nullptr) {
    auto r = line_->Call(method, std::move(args));
    if (r) return 0;
    if (text != nullptr) *text = r.error().description;
    return r.error().number;
  }
  fs::path Wave() const { return root_.path() / "wave"; }
  // n counts from 0, while the files count from 1: Out(0) is wave/out/0001.wav and Out(3) is
  // 0004.wav.
  fs::path Out(int n) const {
    char name[32];
    std::snprintf(name, sizeof name, "out/%04d.wav", n + 1);
    return Wave() / name;
  }
  fs::path File(const std::string& name) const { return dir_.path() / name; }
  std::vector<std::string> WaveLog() const {
    std::ifstream in(Wave() / "wave.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  linectl_test::Environment env_;
  testing_support::TempRoot root_;
  testing_support::TempDir dir_;
  ScopedEnv scale_{"QRVLX_TIME_SCALE", "1000000"};
  // Optional so that Start, not the constructor, chooses the driver, and a second Start can
  // replace it.
  std::optional<ScopedEnv> audio_;
  std::optional<qrvlx::app::Form> form_;
  qrvlx::app::Line* line_ = nullptr;
};

// voxconv is taken from QRVLX_BIN_DIR, or from the current directory when that is unset.
std::string Voxconv() {
  const char* bin = std::getenv("QRVLX_BIN_DIR");
  return std::string(bin != nullptr ? bin : ".") + "/voxconv";
}

// SkipSecs=1 plus an offset of 123 bytes should start each play at bytesPerSecond + 123 of the VOX
// file. For type 1 that is 4000 + 123 = 4123. The reference is that tail decoded by voxconv.
TEST_F(SoundCard, PlayVoxOnWaveStreamsTheDecodedFileFromSkipAndOffset) {
  Start("file");
  const Bytes vox = testing_support::Noise(20000, 11);
  WriteFile(File("in.vox"), vox);
  ASSERT_TRUE(line_->Set("SkipSecs", std::int16_t{1}).has_value());
  const struct {
    int type;
    long bytesPerSecond;
  } cases[] = {{0, 3000}, {1, 4000}, {2, 6000}, {3, 8000}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const long offset = 123;
    WriteFile(File("tail.vox"), Bytes(vox.begin() + c.bytesPerSecond + offset, vox.end()));
    const std::string decode = Voxconv() + " decode --type " + std::to_string(c.type) + " " +
                               File("tail.vox").string() + " " + File("tail.wav").string();
    ASSERT_EQ(std::system(decode.c_str()), 0) << decode;
    // The arguments are the file, the VOX type and the byte offset; each play writes the next
    // numbered output file, hence n++.
    ASSERT_EQ(Call("PlayVoxOnWave", {File("in.vox").string(), std::int16_t(c.type), std::int32_t(offset)}), 0);
    EXPECT_EQ(Data(Out(n++)), Data(File("tail.wav")));
  }
}

// 16-bit little-endian samples.
Bytes Linear16(const std::vector<int>& samples) {
  Bytes out;
  for (int s : samples) {
    out.push_back(static_cast<std::uint8_t>(s & 0xFF));
    out.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
  }
  return out;
}

TEST_F(SoundCard, PlayWaveOnWaveStreamsTheFileData) {
  Start("file");
  const Bytes data = testing_support::Noise(9000, 4);
  std::vector<int> mulaw, adpcm;
  for (std::uint8_t code : data) mulaw.push_back(audio::g711::MulawToLinear16(code));
  // Each ADPCM byte holds two 4-bit codes, so the decoded 8-bit buffer is twice the input's size.
  Bytes adpcm8(data.size() * 2);
  audio::AdpcmState state;
  audio::AdpcmDecode(state, data, adpcm8.data());
  // The 8-bit decode is scaled to signed 16-bit the same way as in Hear.
  for (std::uint8_t u : adpcm8) adpcm.push_back((u - 128) * 256);
  // The file driver's device takes PCM: codec data reaches it decoded to 16 bits.
  const struct {
    const char* name;
    unsigned tag;
    unsigned bits;
    Bytes device;
  } cases[] = {{"PCM", 1, 8, data}, {"mu-law", 7, 8, Linear16(mulaw)}, {"OKI ADPCM", 0x17, 4, Linear16(adpcm)}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(File("p.wav"), WaveFile(data, 8000, c.tag, c.bits));
    ASSERT_EQ(Call("PlayWaveOnWave", {File("p.wav").string()}), 0);
    EXPECT_EQ(Data(Out(n++)), c.device);
  }
}

TEST_F(SoundCard, RecordsOnWaveGiveTheirByteCounts) {
  Start("file");
  fs::create_directories(Wave() / "in");
  // A 100000-byte 8000 Hz PCM file is put at wave/in/1.wav before any recording.
  WriteFile(Wave() / "in" / "1.wav", WaveFile(testing_support::Noise(100000, 3), 8000, 1));
  const struct {
    const char* method;
    std::int16_t fileType;
    std::int16_t secs;
    std::uintmax_t bytes;    // file size
    unsigned rate;           // WAVE header rate, 0 for VOX
  } cases[] = {
      {"RecordVoxOnWave", 0, 5, 15000, 0},  // ADPCM at 6000 Hz
      {"RecordWaveOnWave", 9, 5, 44 + 40000, 8000},  // mu-law at 8000 Hz
      {"RecordWaveOnWave", 6, 1, 44 + 11000, 11000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.fileType));
    const fs::path file = File("r" + std::to_string(c.fileType));
    ASSERT_EQ(Call(c.method, {file.string(), c.secs, c.fileType}), 0);
    EXPECT_EQ(fs::file_size(file), c.bytes);
    if (c.rate != 0) {
      // Offset 24 is the sample-rate field of the WAVE header.
      EXPECT_EQ(Le32(ReadFile(file), 24), c.rate);
    }
  }
  // Maximum 0 records nothing: no WAVE file, an empty VOX file.
  ASSERT_EQ(Call("RecordWaveOnWave", {File("zero.wav").string(), std::int16_t{0}, std::int16_t{9}}), 0);
  EXPECT_FALSE(fs::exists(File("zero.wav")));
  ASSERT_EQ(Call("RecordVoxOnWave", {File("zero.vox").string(), std::int16_t{0}, std::int16_t{0}}), 0);
  EXPECT_EQ(fs::file_size(File("zero.vox")), 0u);
}

TEST_F(SoundCard, TheWaveTableServesTheControlHoldingTheSoundCard) {
  Start("file");
  WriteFile(File("a.vox"), testing_support::Noise(3000, 5));
  EXPECT_EQ(Call("PlayVox", {File("a.vox").string(), std::int16_t{0}}), 0);
  // 3000 VOX bytes give 6000 output bytes, and a one-second tone gives 8000.
  EXPECT_EQ(Data(Out(0)).size(), 6000u);
  EXPECT_EQ(Call("PlayTone", {std::int16_t{440}, std::int16_t{-10}, std::int16_t{1}}), 0);
  EXPECT_EQ(Data(Out(1)).size(), 8000u);
  auto dialled = line_->Dial("1#");
  ASSERT_TRUE(dialled.has_value()) << dialled.error().description;
  // The digits dialled are written to the third output file and decoded back by Hear.
  EXPECT_EQ(Hear(Data(Out(2))), "1#");
  std::string text;
  // A frequency one above 4000 is refused with 20052 and this exact text.
  EXPECT_EQ(Call("PlayTone", {std::int16_t{4001}, std::int16_t{-10}, std::int16_t{1}}, &text), 20052);
  EXPECT_EQ(text, "Freq1=4001, max value is 4000");
}

TEST_F(SoundCard, SpeedAndVolumeSettingsAreLoggedAndApplied) {
  linectl_test::LogCapture capture;
  Start("file");
  WriteFile(File("a.vox"), testing_support::Noise(3000, 5));
  const struct {
    std::int16_t speed;
    const char* rate;
  } cases[] = {{-10, "0x2000"}, {0, "0x10000"}, {10, "0xa0000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    ASSERT_TRUE(line_->Set("PlaySpeed", c.speed).has_value());
    ASSERT_EQ(Call("PlayVoxOnWave", {File("a.vox").string(), std::int16_t{0}}), 0);
    EXPECT_TRUE(Logged(capture.Lines(), "@P PlaySpeed(0, " + std::to_string(c.speed) + ")"));
    EXPECT_TRUE(Logged(capture.Lines(), std::string(", ") + c.rate + ")=0"));
  }
  ASSERT_TRUE(line_->Set("PlayVolume", std::int16_t{-10}).has_value());
  ASSERT_EQ(Call("PlayVoxOnWave", {File("a.vox").string(), std::int16_t{0}}), 0);
  // The three plays in the loop used files 0001 to 0003, so the volume play writes 0004.
  EXPECT_TRUE(Logged(WaveLog(), "volume out/0004.wav 0x0"));
}

TEST_F(SoundCard, DeviceErrorsNameTheDeviceAndTheFormat) {
  linectl_test::LogCapture capture;
  // With the "none" driver, output and input opens fail with 20096 and 20097. The record's format
  // is still logged before it fails.
  Start("none", true);
  EXPECT_TRUE(Logged(capture.Lines(), "WAVE support: No wave devices installed.\n"));
  WriteFile(File("a.vox"), testing_support::Noise(3000, 5));
  std::string text;
  EXPECT_EQ(Call("PlayVoxOnWave", {File("a.vox").string(), std::int16_t{0}}, &text), 20096);
  EXPECT_TRUE(text.starts_with("waveOutOpen Error=")) << text;
  EXPECT_TRUE(text.ends_with("Also make sure the device and drivers support the type of Wave file you are playing."));
  EXPECT_EQ(Call("RecordWaveOnWave", {File("r.wav").string(), std::int16_t{5}, std::int16_t{9}}, &text), 20097);
  EXPECT_TRUE(text.starts_with("waveInOpen Error=")) << text;
  EXPECT_TRUE(Logged(capture.Lines(), "WaveRecord: Tag=0x7=MULAW 8000 Hz\n"));
  // The next play on a machine with devices runs.
}

TEST_F(SoundCard, AnUnknownTagIsRefusedWithItsFormatLogged) {
  linectl_test::LogCapture capture;
  Start("file", true);
  EXPECT_TRUE(Logged(capture.Lines(), "WAVE support: 1 Wave devices installed.\n"));
  EXPECT_TRUE(Logged(capture.Lines(), "  6K Output on DeviceID=-1\n"));
  // Tag 0x55 is logged under its own number and refused as an unsupported format.
  WriteFile(File("odd.wav"), WaveFile(testing_support::Noise(100, 1), 8000, 0x55));
  std::string text;
  EXPECT_EQ(Call("PlayWaveOnWave", {File("odd.wav").string()}, &text), 20096);
  EXPECT_TRUE(text.starts_with("waveOutOpen Error=32 Unsupported wave format.")) << text;
  EXPECT_TRUE(Logged(capture.Lines(), "@@WavePlay: Tag=0x55=0x55 8000 Hz\n"));
  // A truncated file: 20092, and the next play runs.
  Bytes cut = WaveFile(testing_support::Noise(100, 1), 8000, 1);
  // Thirty bytes is shorter than the 44-byte header, which gives 20092; the good file after it
  // must still play.
  cut.resize(30);
  WriteFile(File("cut.wav"), cut);
  EXPECT_EQ(Call("PlayWaveOnWave", {File("cut.wav").string()}, &text), 20092);
  WriteFile(File("good.wav"), WaveFile(testing_support::Noise(100, 1), 8000, 1));
  EXPECT_EQ(Call("PlayWaveOnWave", {File("good.wav").string()}), 0);
}

TEST_F(SoundCard, AlsaWithoutSoundHardware) {
  linectl_test::LogCapture capture;
  Start("alsa:null", true);
  EXPECT_TRUE(Logged(capture.Lines(), "  8K Input on DeviceID=-1\n"));
  // A record on ALSA's null pcm gets the seconds asked for.
  ASSERT_EQ(Call("RecordWaveOnWave", {File("r.wav").string(), std::int16_t{2}, std::int16_t{9}}), 0);
  // Two seconds of mu-law at 8000 Hz make 16000 data bytes.
  EXPECT_EQ(Data(File("r.wav")).size(), 16000u);
  // The control is destroyed before each new Start, so only one control uses ALSA at a time.
  form_.reset();

  // ALSA's file pcm writes what it is given: the decoded VOX data at volume 10,
  // silence at -10.
  const Bytes vox = testing_support::Noise(4000, 2);
  WriteFile(File("a.vox"), vox);
  WriteFile(File("tail.vox"), vox);
  const std::string decode =
      Voxconv() + " decode --type 1 " + File("tail.vox").string() + " " + File("tail.wav").string();
  ASSERT_EQ(std::system(decode.c_str()), 0);
  const struct {
    std::int16_t volume;
    bool silent;
  } cases[] = {{10, false}, {-10, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.volume);
    const fs::path raw = File("alsa" + std::to_string(c.volume) + ".raw");
    Start("alsa:file:FILE=" + raw.string() + ",FORMAT=raw");
    ASSERT_TRUE(line_->Set("PlayVolume", c.volume).has_value());
    ASSERT_EQ(Call("PlayVoxOnWave", {File("a.vox").string(), std::int16_t{1}}), 0);
    // The control is destroyed before the raw file is read.
    form_.reset();
    // At -10 the file is expected to hold 0x80 bytes (the unsigned 8-bit centre), as many as the
    // decoded data has.
    const Bytes expected = c.silent ? Bytes(Data(File("tail.wav")).size(), 0x80) : Data(File("tail.wav"));
    EXPECT_EQ(ReadFile(raw), expected);
  }
}

}  // namespace

// voxconv as a user runs it: real processes on real files.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "audio/adpcm.h"
#include "audio/converter.h"
#include "audio/g711.h"
#include "audio/wave_file.h"
#include "tests/support/test_main.h"

namespace audio {
namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

std::string Voxconv() {
  const char* bin = std::getenv("QRVLX_BIN_DIR");
  return std::string(bin ? bin : ".") + "/voxconv";
}

struct Result {
  int status = -1;
  std::string out, err;
};

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs a program with arguments (no shell) and collects its output.
Result RunProgram(const std::vector<std::string>& args, const fs::path& scratch) {
  const fs::path out = scratch / "stdout.txt", err = scratch / "stderr.txt";
  const pid_t pid = fork();
  if (pid == 0) {
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(o, 1);
    dup2(e, 2);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  Result r{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), Slurp(out), Slurp(err)};
  fs::remove(out);
  fs::remove(err);
  return r;
}

Bytes Load(const fs::path& path) {
  const std::string s = Slurp(path);
  return Bytes(s.begin(), s.end());
}

void Save(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

Bytes Random(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

// Something like speech: a few partials with a slow envelope and some noise.
Bytes Voice(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes v(n);
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i);
    const double envelope = 0.5 + 0.5 * std::sin(t * 0.0007);
    const double s = 60 * std::sin(t * 0.11) + 30 * std::sin(t * 0.37 + 1) + 15 * std::sin(t * 0.9);
    v[i] = static_cast<uint8_t>(std::lround(128 + envelope * s) + static_cast<long>(rng() % 5) - 2);
  }
  return v;
}

Bytes Wave(uint16_t tag, uint32_t rate, uint16_t bits, uint16_t channels, const Bytes& data) {
  Bytes b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0};
  WaveFormat f{tag, channels, rate, rate * channels * bits / 8, static_cast<uint16_t>(channels * bits / 8), bits, 0};
  const auto fmt = WaveFormatBytes(f);
  b.insert(b.end(), fmt.begin(), fmt.begin() + 16);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(data.size() >> (8 * i)));
  b.insert(b.end(), data.begin(), data.end());
  const uint32_t riff = static_cast<uint32_t>(b.size() - 8);
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
  return b;
}

// Names in a folder, to show that nothing (no temporary file either) was left.
std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class VoxconvTest : public testing::Test {
 protected:
  fs::path Path(const std::string& name) const { return dir_.path() / name; }
  Result Voxconv(std::vector<std::string> args) {
    args.insert(args.begin(), audio::Voxconv());
    return RunProgram(args, scratch_.path());
  }
  testing_support::TempDir dir_, scratch_;
};

TEST_F(VoxconvTest, DecodesEveryTypeToPcmWave) {
  const Bytes vox = Random(20001, 1);
  struct Case {
    const char* type;
    const char* law;  // nullptr: no option
    uint32_t rate;
  };
  const Case cases[] = {{"0", nullptr, 6000}, {"1", nullptr, 8000}, {"2", nullptr, 6000},
                        {"2", "alaw", 6000},  {"3", "mulaw", 8000}, {"3", "alaw", 8000}};
  Save(Path("in.vox"), vox);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << (c.law ? c.law : ""));
    std::vector<std::string> args = {"decode", "--type", c.type};
    if (c.law) args.insert(args.end(), {"--law", c.law});
    args.insert(args.end(), {Path("in.vox").string(), Path("out.wav").string()});
    const Result r = Voxconv(args);
    ASSERT_EQ(r.status, 0) << r.err;

    Bytes expected(vox.size() * 2);
    if (c.type[0] <= '1') {
      AdpcmState s;
      AdpcmDecode(s, vox, expected.data());
    } else {
      const auto& table = c.law && std::string(c.law) == "alaw" ? kAlawToLinear : kMulawToLinear;
      expected.resize(vox.size());
      for (size_t i = 0; i < vox.size(); ++i) expected[i] = table[vox[i]];
    }
    auto reader = WaveReader::Open(Path("out.wav"));
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->format(), RecordFormat(kWaveTagPcm, c.rate));
    EXPECT_EQ(Load(Path("out.wav")), Wave(1, c.rate, 8, 1, expected));
    EXPECT_EQ(Listing(dir_.path()), (std::vector<std::string>{"in.vox", "out.wav"}));
  }
}

TEST_F(VoxconvTest, JoinsWhatABoardPlayedIntoOnePcmWave) {
  const Bytes pcm = Voice(3001, 3), alaw = Random(2000, 4), mulaw6k = Random(1500, 5);
  Save(Path("1-pcm.wav"), Wave(kWaveTagPcm, 8000, 8, 1, pcm));
  Save(Path("2-alaw.wav"), Wave(kWaveTagAlaw, 8000, 8, 1, alaw));
  Save(Path("3-mulaw6k.wav"), Wave(kWaveTagMulaw, 6000, 8, 1, mulaw6k));
  const Result r = Voxconv({"join", Path("heard.wav").string(), Path("1-pcm.wav").string(),
                            Path("2-alaw.wav").string(), Path("3-mulaw6k.wav").string()});
  ASSERT_EQ(r.status, 0) << r.err;

  auto reader = WaveReader::Open(Path("heard.wav"));
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->format(), RecordFormat(kWaveTagPcm, 8000));
  const Bytes joined = Load(Path("heard.wav"));
  Bytes expected(joined.begin(), joined.begin() + kWaveHeaderSize);
  expected.insert(expected.end(), pcm.begin(), pcm.end());
  for (const uint8_t code : alaw) expected.push_back(kAlawToLinear[code]);
  // The 6000 Hz part is brought to 8000 Hz: a third longer, after the parts before it.
  ASSERT_NEAR(static_cast<double>(joined.size() - expected.size()), mulaw6k.size() * 4.0 / 3, 2);
  EXPECT_TRUE(std::equal(expected.begin() + kWaveHeaderSize, expected.end(), joined.begin() + kWaveHeaderSize));

  // A file in a format no board plays fails the whole join, and no output appears.
  Save(Path("16bit.wav"), Wave(kWaveTagPcm, 8000, 16, 1, Bytes(100)));
  const Result bad = Voxconv({"join", Path("bad.wav").string(), Path("1-pcm.wav").string(), Path("16bit.wav").string()});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("16bit.wav"), std::string::npos) << bad.err;
  EXPECT_FALSE(fs::exists(Path("bad.wav")));
}

TEST_F(VoxconvTest, EncodesPcmWaveToEveryType) {
  struct Case {
    const char* type;
    const char* law;
    uint32_t rate;
    VoxFormat format;
  };
  const Case cases[] = {{"0", nullptr, 6000, {1, kCodingAdpcm, kLawLinear}},
                        {"1", nullptr, 8000, {2, kCodingAdpcm, kLawLinear}},
                        {"2", "alaw", 6000, {1, kCodingByte, kLawAlaw}},
                        {"3", nullptr, 8000, {1, kCodingByte, kLawMulaw}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    Bytes pcm = Voice(30001, 2);
    Save(Path("in.wav"), Wave(1, c.rate, 8, 1, pcm));
    std::vector<std::string> args = {"encode", "--type", c.type};
    if (c.law) args.insert(args.end(), {"--law", c.law});
    args.insert(args.end(), {Path("in.wav").string(), Path("out.vox").string()});
    const Result r = Voxconv(args);
    ASSERT_EQ(r.status, 0) << r.err;

    VoxConverter converter;
    converter.Reset(c.format);
    Bytes expected(pcm.size());
    expected.resize(converter.compress(pcm, expected.data()));
    EXPECT_EQ(Load(Path("out.vox")), expected);
    fs::remove(Path("out.vox"));
  }
}

TEST_F(VoxconvTest, RefusesBadInputAndLeavesNothingBehind) {
  Save(Path("16bit.wav"), Wave(1, 8000, 16, 1, Bytes(100)));
  Save(Path("stereo.wav"), Wave(1, 8000, 8, 2, Bytes(100)));
  Save(Path("11k.wav"), Wave(1, 11025, 8, 1, Bytes(100)));
  Save(Path("mulaw.wav"), Wave(7, 8000, 8, 1, Bytes(100)));
  Save(Path("text.wav"), Bytes(50, 'x'));
  Save(Path("in.vox"), Bytes(100, 0x12));
  const auto before = Listing(dir_.path());
  const std::string out = Path("out").string();
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {{"encode", "--type", "1", Path("16bit.wav").string(), out}, 1, "needs 8-bit unsigned mono PCM"},
      {{"encode", "--type", "1", Path("stereo.wav").string(), out}, 1, "2 channels"},
      {{"encode", "--type", "1", Path("11k.wav").string(), out}, 1, "is 11025 Hz, type 1 needs 8000 Hz"},
      {{"encode", "--type", "3", Path("mulaw.wav").string(), out}, 1, "tag MULAW"},
      {{"encode", "--type", "0", Path("text.wav").string(), out}, 1,
       "error 20092: mmDescend(RIFF/WAVE)=chunk not found"},
      {{"encode", "--type", "0", Path("none.wav").string(), out}, 1, "error 20092: mmOpen failed wErrorRet=257"},
      {{"decode", "--type", "0", Path("none.vox").string(), out}, 1, "cannot open"},
      {{"decode", "--type", "0", Path("in.vox").string(), Path("no/such/folder/x.wav").string()}, 1,
       "cannot create a file in"},
      {{"decode", "--type", "4", Path("in.vox").string(), out}, 2, "--type must be 0, 1, 2 or 3"},
      {{"decode", "--type", "1", "--law", "slaw", Path("in.vox").string(), out}, 2, "--law must be"},
      {{"decode", Path("in.vox").string(), out}, 2, "--type is required"},
      {{"decode", "--type", "1", Path("in.vox").string()}, 2, "give one input and one output file"},
      {{"transcode"}, 2, "unknown command"},
      {{"encode", "--type", "0", Path("16bit.wav").string(), Path("16bit.wav").string()}, 1, "is the input file"},
      {{"decode", "--type", "0", Path("in.vox").string(), Path("in.vox").string()}, 1, "is the input file"},
      {{"encode", "--type", "0", Path("none.wav").string(), out}, 1, "(No such file or directory)"},
      {{"info", Path("text.wav").string()}, 1, "error 20092: mmDescend(RIFF/WAVE)=chunk not found"},
      {{"info", Path("none.wav").string()}, 1, "mmOpen failed wErrorRet=257 (No such file or directory)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    const Result r = Voxconv(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(Listing(dir_.path()), before);
  }
  EXPECT_EQ(Load(Path("in.vox")), Bytes(100, 0x12));
}

// A data chunk that claims more than the file holds: a warning, and what is there is
// used.
TEST_F(VoxconvTest, TruncatedWaveIsSaidAndUsed) {
  Bytes wave = Wave(1, 8000, 8, 1, Bytes(5, 0x80));
  const uint32_t claimed = 4294967280u;
  for (int i = 0; i < 4; ++i) wave[40 + i] = static_cast<uint8_t>(claimed >> (8 * i));
  Save(Path("cut.wav"), wave);
  const std::string warning = "voxconv: warning: " + Path("cut.wav").string() +
                              " is truncated: its data chunk says 4294967280 bytes, the file holds 5\n";
  Result r = Voxconv({"info", Path("cut.wav").string()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, warning);
  r = Voxconv({"encode", "--type", "3", Path("cut.wav").string(), Path("cut.vox").string()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, warning);
  EXPECT_EQ(Load(Path("cut.vox")).size(), 5u);
}

// Where the output goes: through a symbolic link to the file it names, under a name
// as long as a folder allows, and never over the input.
TEST_F(VoxconvTest, OutputNamesAreWrittenAsGiven) {
  Save(Path("in.vox"), Random(10, 6));
  fs::create_directory(Path("real"));
  fs::create_symlink("real/target.wav", Path("link.wav"));
  const std::string longName(254, 'n');
  for (const std::string& name : {std::string("link.wav"), longName}) {
    SCOPED_TRACE(name.size());
    const Result r = Voxconv({"decode", "--type", "1", Path("in.vox").string(), Path(name).string()});
    EXPECT_EQ(r.status, 0) << r.err;
  }
  EXPECT_TRUE(fs::is_symlink(Path("link.wav")));
  EXPECT_EQ(fs::file_size(Path("real/target.wav")), 44u + 20u);
  EXPECT_EQ(fs::file_size(Path(longName)), 44u + 20u);
  EXPECT_EQ(Listing(dir_.path()), (std::vector<std::string>{"in.vox", "link.wav", longName, "real"}));
  EXPECT_EQ(Listing(Path("real")), (std::vector<std::string>{"target.wav"}));
  // The link to the input is the input.
  fs::create_symlink("in.vox", Path("alias.vox"));
  EXPECT_EQ(Voxconv({"decode", "--type", "1", Path("alias.vox").string(), Path("in.vox").string()}).status, 1);
  EXPECT_EQ(fs::file_size(Path("in.vox")), 10u);
}

// Past the file size limit the write fails like any other (the signal is ignored):
// an error with the reason, and nothing left.
TEST_F(VoxconvTest, FileSizeLimitIsAWriteError) {
  Save(Path("in.vox"), Random(1 << 16, 7));
  const fs::path err = scratch_.path() / "stderr.txt";
  const std::string program = audio::Voxconv();
  const pid_t pid = fork();
  if (pid == 0) {
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(e, 2);
    execl(program.c_str(), program.c_str(), "decode", "--type", "1", Path("in.vox").c_str(), Path("out.wav").c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(Slurp(err).find("File too large"), std::string::npos) << Slurp(err);
  EXPECT_EQ(Listing(dir_.path()), (std::vector<std::string>{"in.vox"}));
}

TEST_F(VoxconvTest, InfoShowsWhatABoardWouldUse) {
  Save(Path("a.wav"), Wave(7, 7350, 8, 1, Bytes(1234)));
  Save(Path("b.wav"), Wave(0x17, 6000, 4, 1, Bytes(77)));
  Save(Path("c.wav"), Wave(1, 22050, 8, 1, Bytes(10)));
  Save(Path("d.wav"), Wave(2, 8000, 4, 1, Bytes(10)));
  struct Case {
    const char* file;
    int status;
    const char* out;
    const char* err;
  };
  const Case cases[] = {
      {"a.wav", 0, "format: MULAW (DATA_FORMAT_MULAW)\nrate: 7350 Hz (DRT_8KHZ)\nbits: 8\ndata: 1234 bytes\n", ""},
      {"b.wav", 0, "format: OKI_ADPCM (DATA_FORMAT_DIALOGIC_ADPCM)\nrate: 6000 Hz (DRT_6KHZ)\nbits: 4\ndata: 77 bytes\n", ""},
      {"c.wav", 1, "", "error 20024: Unsupported WAVE format. nSamplesPerSec = 22050\n"},
      {"d.wav", 1, "", "error 20024: Unsupported WAVE format. wFormatTag = 2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Result r = Voxconv({"info", Path(c.file).string()});
    EXPECT_EQ(r.status, c.status);
    if (c.status == 0) {
      EXPECT_EQ(r.out, "file: " + Path(c.file).string() + "\n" + c.out);
    } else {
      EXPECT_EQ(r.err, "voxconv: " + Path(c.file).string() + ": " + c.err);
    }
  }
}

// A conversion killed half-way leaves neither the output nor its temporary file.
TEST_F(VoxconvTest, InterruptedConversionLeavesNothing) {
  for (int signal : {SIGTERM, SIGQUIT}) {
    SCOPED_TRACE(signal);
    const fs::path fifo = Path("in.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string program = audio::Voxconv();
    const pid_t pid = fork();
    if (pid == 0) {
      execl(program.c_str(), program.c_str(), "decode", "--type", "1", fifo.c_str(), Path("out.wav").c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    const int writer = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    const Bytes block = Random(1 << 18, 3);
    ASSERT_EQ(write(writer, block.data(), block.size()), static_cast<ssize_t>(block.size()));
    // The temporary output exists while the conversion waits for more input.
    for (int i = 0; i < 10000 && Listing(dir_.path()).size() < 2; ++i) usleep(1000);
    ASSERT_EQ(Listing(dir_.path()).size(), 2u);
    kill(pid, signal);
    int status = 0;
    waitpid(pid, &status, 0);
    close(writer);
    EXPECT_EQ(Listing(dir_.path()), (std::vector<std::string>{"in.fifo"}));
    fs::remove(fifo);
  }
}

// Streaming: a large file converts in a small, constant amount of memory. The peak
// resident size of waited children also counts what a child shared with this process
// between fork and exec, so the large run is compared with a tiny one started the same
// way.
TEST_F(VoxconvTest, LargeFilesStreamInConstantMemory) {
  auto peakKiB = [] {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<size_t>(usage.ru_maxrss);
  };
  Save(Path("tiny.vox"), Random(100, 4));
  ASSERT_EQ(Voxconv({"decode", "--type", "1", Path("tiny.vox").string(), Path("tiny.wav").string()}).status, 0);
  const size_t baseline = peakKiB();

  const size_t inputSize = size_t{48} << 20;
  {
    std::ofstream out(Path("big.vox"), std::ios::binary);
    const Bytes block = Random(1 << 20, 4);
    for (size_t i = 0; i < inputSize >> 20; ++i) out.write(reinterpret_cast<const char*>(block.data()), 1 << 20);
  }
  const Result r = Voxconv({"decode", "--type", "1", Path("big.vox").string(), Path("big.wav").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(fs::file_size(Path("big.wav")), 44 + 2 * inputSize);
  // Holding the input or the output would add 48 or 96 MiB.
  EXPECT_LT(peakKiB() * 1024, baseline * 1024 + inputSize / 4) << "baseline " << baseline << " KiB";
}

// sox's VOX reader keeps 16-bit steps (16 x the table) and computes the difference as
// (step * (2m + 1)) / 8 rounded down to a multiple of 16, where the Dialogic algorithm
// adds four separately truncated shifts of the 12-bit step. Per code sox's difference
// is 0 to 3 twelve-bit units larger in magnitude; the ADPCM integrator keeps that
// rounding error, so sox's output is ours plus a slowly wandering DC offset. With the
// offset taken out (a moving average over 64 ms) the two agree within about one 8-bit
// step; ours also stays nearer the signal the stream was encoded from.
TEST_F(VoxconvTest, StaysCloseToSoxVoxReader) {
  if (system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
  // ADPCM of a voice-like signal, as a recording would hold it.
  const Bytes pcm = Voice(8000 * 20, 5);
  AdpcmEncoder encoder;
  Bytes vox(pcm.size() / 2);
  vox.resize(encoder.Encode(pcm, vox.data()));
  Save(Path("voice.vox"), vox);

  const Result sox = RunProgram({"sox", "-t", "vox", "-r", "8000", Path("voice.vox").string(), "-t", "s16",
                                 Path("voice.s16").string()},
                                scratch_.path());
  ASSERT_EQ(sox.status, 0) << sox.err;
  const Bytes raw = Load(Path("voice.s16"));
  const size_t n = vox.size() * 2;
  ASSERT_EQ(raw.size(), 2 * n);

  const Result ours = Voxconv({"decode", "--type", "1", Path("voice.vox").string(), Path("voice.wav").string()});
  ASSERT_EQ(ours.status, 0) << ours.err;
  const Bytes wav = Load(Path("voice.wav"));
  ASSERT_EQ(wav.size(), 44 + n);

  // Differences in 8-bit sample units (sox's 16-bit value >> 8, + 128).
  std::vector<int> diff(n);
  double oursError = 0, soxError = 0;
  for (size_t i = 0; i < n; ++i) {
    const auto s16 = static_cast<int16_t>(raw[2 * i] | raw[2 * i + 1] << 8);
    const int theirs = (s16 >> 8) + 128;
    diff[i] = theirs - wav[44 + i];
    oursError += std::pow(wav[44 + i] - pcm[i], 2);
    soxError += std::pow(theirs - pcm[i], 2);
  }
  std::vector<long> prefix(n + 1);
  for (size_t i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + diff[i];
  constexpr size_t kHalfWindow = 256;
  int maxOffset = 0;
  double maxResidual = 0, sumSquares = 0;
  for (size_t i = kHalfWindow; i + kHalfWindow < n; ++i) {
    const double offset = static_cast<double>(prefix[i + kHalfWindow] - prefix[i - kHalfWindow]) / (2 * kHalfWindow);
    const double residual = diff[i] - offset;
    maxResidual = std::max(maxResidual, std::abs(residual));
    sumSquares += residual * residual;
    maxOffset = std::max(maxOffset, std::abs(diff[i]));
  }
  const double rmsResidual = std::sqrt(sumSquares / static_cast<double>(n - 2 * kHalfWindow));
  std::printf("sox vs voxconv (8-bit units): max |diff| %d, after removing the DC drift max %.2f rms %.2f; "
              "rms error against the source: voxconv %.2f, sox %.2f\n",
              maxOffset, maxResidual, rmsResidual, std::sqrt(oursError / static_cast<double>(n)),
              std::sqrt(soxError / static_cast<double>(n)));
  EXPECT_LE(maxOffset, 20);
  EXPECT_LE(maxResidual, 3.0);
  EXPECT_LT(rmsResidual, 1.0);
  EXPECT_LT(oursError, soxError);
}

}  // namespace
}  // namespace audio

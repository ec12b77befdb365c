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
#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>
#include <limits>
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
  // The program is looked up in QRVLX_BIN_DIR, or in the current directory when that variable is
  // unset.
  const char* bin = std::getenv("QRVLX_BIN_DIR");
  return std::string(bin ? bin : ".") + "/voxconv";
}

struct Result {
  int status = -1;
  std::string out, err;
};

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened yields an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs a program with arguments (no shell) and collects its output.
Result RunProgram(const std::vector<std::string>& args, const fs::path& scratch) {
  // Output goes to files rather than pipes, so a child writing a lot never blocks waiting for a
  // reader. Both files live in scratch so they stay out of the test folder's listings.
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
    // execvp searches PATH, which is how a bare "sox" is found. Exit status 127 reports a failed
    // exec.
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Death by a signal is reported as 128 plus its number, e.g. 143 for SIGTERM.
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

// Takes the low byte of each Mersenne Twister draw, so the same seed always gives the same bytes.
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
    // The envelope swings between 0 and 1 over about 8976 samples.
    const double envelope = 0.5 + 0.5 * std::sin(t * 0.0007);
    const double s = 60 * std::sin(t * 0.11) + 30 * std::sin(t * 0.37 + 1) + 15 * std::sin(t * 0.9);
    // The partials peak at 60 + 30 + 15 = 105. With noise of -2..2 every sample stays in 21..235,
    // so the cast never wraps.
    v[i] = static_cast<uint8_t>(std::lround(128 + envelope * s) + static_cast<long>(rng() % 5) - 2);
  }
  return v;
}

Bytes Wave(uint16_t tag, uint32_t rate, uint16_t bits, uint16_t channels, const Bytes& data) {
  // Builds the 44-byte canonical header: RIFF and its size, WAVE, a 16-byte fmt chunk, then data
  // and its size. Sizes are little-endian. The data size sits at byte 40.
  Bytes b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0};
  // Byte rate and block align come from bits. For 4-bit mono at 6000 Hz they are 3000 and 0. For
  // bits 0 both are 0.
  WaveFormat f{tag, channels, rate, rate * channels * bits / 8, static_cast<uint16_t>(channels * bits / 8), bits, 0};
  const auto fmt = WaveFormatBytes(f);
  b.insert(b.end(), fmt.begin(), fmt.begin() + 16);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(data.size() >> (8 * i)));
  b.insert(b.end(), data.begin(), data.end());
  // The RIFF size is everything after its own field. For 100 data bytes that is 144 − 8 = 136.
  const uint32_t riff = static_cast<uint32_t>(b.size() - 8);
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
  return b;
}

// Names in a folder, to show that nothing (no temporary file either) was left.
std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  // Sorted so listings compare equal regardless of directory order.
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
  // dir_ holds the files under test. scratch_ holds the captured stdout and stderr, so those never
  // show up in Listing(dir_).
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
    // Types "0" and "1" are ADPCM, two samples per byte. Types "2" and "3" map each byte through a
    // law table, and mu-law is the default when no --law is given.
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
    // The whole output must equal an 8-bit mono PCM wave built here, header included.
    EXPECT_EQ(Load(Path("out.wav")), Wave(1, c.rate, 8, 1, expected));
    // Each case writes out.wav over the previous one. Only the two names remain, so no temporary
    // file is left.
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
  // The header is taken from the output itself. Only the samples of the first two parts are
  // predicted exactly: the PCM bytes as they are, then A-law through the table.
  Bytes expected(joined.begin(), joined.begin() + kWaveHeaderSize);
  expected.insert(expected.end(), pcm.begin(), pcm.end());
  for (const uint8_t code : alaw) expected.push_back(kAlawToLinear[code]);
  // The 6000 Hz part is brought to 8000 Hz: a third longer, after the parts before it.
  ASSERT_NEAR(static_cast<double>(joined.size() - expected.size()), mulaw6k.size() * 4.0 / 3, 2);
  EXPECT_TRUE(std::equal(expected.begin() + kWaveHeaderSize, expected.end(), joined.begin() + kWaveHeaderSize));

  // A file in a format no board plays fails the whole join, and no output appears.
  Save(Path("16bit.wav"), Wave(kWaveTagPcm, 8000, 16, 1, Bytes(100)));
  // The join fails on its second input after the first one was readable. The output name must
  // still not exist afterwards.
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
    // The expected bytes come from a VoxConverter reset to the same format. compress returns how
    // many bytes it wrote.
    Bytes expected(pcm.size());
    expected.resize(converter.compress(pcm, expected.data()));
    EXPECT_EQ(Load(Path("out.vox")), expected);
    fs::remove(Path("out.vox"));
  }
}

TEST_F(VoxconvTest, RefusesBadInputAndLeavesNothingBehind) {
  Save(Path("16bit.wav"), Wave(1, 8000, 16, 1, Bytes(100)));
  Save(Path("text.wav"), Bytes(50, 'x'));
  Save(Path("in.vox"), Bytes(100, 0x12));
  // Every case must leave the folder exactly as this listing shows. That includes the cases naming
  // an existing file as output, and the run whose output folder does not exist.
  const auto before = Listing(dir_.path());
  const std::string out = Path("out").string();
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  // Status 2 marks usage errors (options, argument count, unknown command). Status 1 marks
  // failures with files. Each message only needs to appear somewhere in stderr.
  const Case cases[] = {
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
      {{"decode", "--type", "1", "--bits", "12", Path("in.vox").string(), out}, 2, "--bits must be 8 or 16"},
      {{"decode", "--type", "1", "--rate", "200000", Path("in.vox").string(), out}, 2, "--rate must be"},
      {{"encode", "--type", "1", "--gain", "loud", Path("16bit.wav").string(), out}, 2, "--gain must be"},
      {{"encode", "--type", "1", "--normalize", "3", Path("16bit.wav").string(), out}, 2, "--normalize must be"},
      {{"encode", "--type", "1", "--gain", "3", "--normalize", "-1", Path("16bit.wav").string(), out}, 2,
       "not both"},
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
  // in.vox was named as both input and output, yet its contents are unchanged.
  EXPECT_EQ(Load(Path("in.vox")), Bytes(100, 0x12));
}

// A data chunk that claims more than the file holds: a warning, and what is there is
// used.
TEST_F(VoxconvTest, TruncatedWaveIsSaidAndUsed) {
  Bytes wave = Wave(1, 8000, 8, 1, Bytes(5, 0x80));
  const uint32_t claimed = 4294967280u;
  // Overwrites the data size field at byte 40 with a count far beyond the 5 bytes present.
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
  // Type 3 stores one byte per sample, so the 5 samples present give 5 bytes.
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
  // 10 bytes of type 1 decode to 20 samples, so the file holds 44 + 20 bytes. It was written at
  // the link's target while the link itself stays a link.
  EXPECT_EQ(fs::file_size(Path("real/target.wav")), 44u + 20u);
  EXPECT_EQ(fs::file_size(Path(longName)), 44u + 20u);
  EXPECT_EQ(Listing(dir_.path()), (std::vector<std::string>{"in.vox", "link.wav", longName, "real"}));
  EXPECT_EQ(Listing(Path("real")), (std::vector<std::string>{"target.wav"}));
  // The link to the input is the input.
  fs::create_symlink("in.vox", Path("alias.vox"));
  // Reaching the input through a link still counts as writing over it. The run fails and in.vox
  // keeps its 10 bytes.
  EXPECT_EQ(Voxconv({"decode", "--type", "1", Path("alias.vox").string(), Path("in.vox").string()}).status, 1);
  EXPECT_EQ(fs::file_size(Path("in.vox")), 10u);
}

// Past the file size limit the write fails like any other (the signal is ignored):
// an error with the reason, and nothing left.
TEST_F(VoxconvTest, FileSizeLimitIsAWriteError) {
  // 65536 ADPCM bytes decode to 44 + 131072 bytes, far past the 4096-byte limit set below.
  Save(Path("in.vox"), Random(1 << 16, 7));
  const fs::path err = scratch_.path() / "stderr.txt";
  const std::string program = audio::Voxconv();
  const pid_t pid = fork();
  if (pid == 0) {
    // The limit is set in the child before exec, so it survives exec and binds only voxconv, not
    // the test.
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
  // Exceeding RLIMIT_FSIZE raises SIGXFSZ, whose default action would end the process. A normal
  // exit with status 1 and "File too large" (EFBIG) shows the write error path was taken.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(Slurp(err).find("File too large"), std::string::npos) << Slurp(err);
  EXPECT_EQ(Listing(dir_.path()), (std::vector<std::string>{"in.vox"}));
}

// info shows the file's own format, and on its own line the board's classification
// (which looks at the tag and the rate only) or the board's refusal.
TEST_F(VoxconvTest, InfoShowsTheFileAndWhatABoardWouldUse) {
  // Duration is data bytes over byte rate. a.wav: 1234/7350 = 0.168 s. b.wav: 77/3000 = 0.026 s.
  // c.wav: 10/22050 = 0.000 s. d.wav: 12/4000 = 0.003 s. a.wav's 7350 Hz is classed by the board
  // as DRT_8KHZ.
  Save(Path("a.wav"), Wave(7, 7350, 8, 1, Bytes(1234)));
  Save(Path("b.wav"), Wave(0x17, 6000, 4, 1, Bytes(77)));
  Save(Path("c.wav"), Wave(1, 22050, 8, 1, Bytes(10)));
  Save(Path("d.wav"), Wave(2, 8000, 4, 1, Bytes(12)));
  struct Case {
    const char* file;
    const char* out;
  };
  const Case cases[] = {
      {"a.wav", "format: 0x0007 mu-law\nchannels: 1\nbits: 8\nrate: 7350 Hz\nduration: 0.168 s\n"
                "data: 1234 bytes\nboard: DATA_FORMAT_MULAW, DRT_8KHZ, 8 bits\n"},
      {"b.wav", "format: 0x0017 Dialogic OKI ADPCM\nchannels: 1\nbits: 4\nrate: 6000 Hz\nduration: 0.026 s\n"
                "data: 77 bytes\nencode: Dialogic OKI ADPCM (0x0017) cannot be read; convert it with sox first, "
                "e.g. sox IN.wav -e signed-integer -b 16 OUT.wav\n"
                "board: DATA_FORMAT_DIALOGIC_ADPCM, DRT_6KHZ, 4 bits\n"},
      {"c.wav", "format: 0x0001 PCM\nchannels: 1\nbits: 8\nrate: 22050 Hz\nduration: 0.000 s\n"
                "data: 10 bytes\nboard: error 20024: Unsupported WAVE format. nSamplesPerSec = 22050\n"},
      {"d.wav", "format: 0x0002 Microsoft ADPCM\nchannels: 1\nbits: 4\nrate: 8000 Hz\nduration: 0.003 s\n"
                "data: 12 bytes\nencode: Microsoft ADPCM (0x0002) cannot be read; convert it with sox first, "
                "e.g. sox IN.wav -e signed-integer -b 16 OUT.wav\n"
                "board: error 20024: Unsupported WAVE format. wFormatTag = 2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Result r = Voxconv({"info", Path(c.file).string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "file: " + Path(c.file).string() + "\n" + c.out);
  }
}

// A conversion killed half-way leaves neither the output nor its temporary file.
TEST_F(VoxconvTest, InterruptedConversionLeavesNothing) {
  for (int signal : {SIGTERM, SIGQUIT}) {
    SCOPED_TRACE(signal);
    const fs::path fifo = Path("in.fifo");
    // voxconv's open of the FIFO waits until the test opens the writing end.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string program = audio::Voxconv();
    const pid_t pid = fork();
    if (pid == 0) {
      execl(program.c_str(), program.c_str(), "decode", "--type", "1", fifo.c_str(), Path("out.wav").c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    // The writer stays open after the block, so voxconv reads it and then waits for more instead
    // of finishing.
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
    // Only the FIFO remains after either signal, so voxconv removes its temporary file on SIGTERM
    // and SIGQUIT alike.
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
    // ru_maxrss for RUSAGE_CHILDREN is the largest peak of any waited child so far, in KiB on
    // Linux.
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
    // Writes 48 blocks of the same random MiB.
    for (size_t i = 0; i < inputSize >> 20; ++i) out.write(reinterpret_cast<const char*>(block.data()), 1 << 20);
  }
  const Result r = Voxconv({"decode", "--type", "1", Path("big.vox").string(), Path("big.wav").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // 48 MiB of ADPCM decode to twice as many 8-bit samples, plus the 44-byte header.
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
  // Encode returns the number of bytes written. 160000 samples give about 80000 bytes.
  vox.resize(encoder.Encode(pcm, vox.data()));
  Save(Path("voice.vox"), vox);

  const Result sox = RunProgram({"sox", "-t", "vox", "-r", "8000", Path("voice.vox").string(), "-t", "s16",
                                 Path("voice.s16").string()},
                                scratch_.path());
  ASSERT_EQ(sox.status, 0) << sox.err;
  const Bytes raw = Load(Path("voice.s16"));
  const size_t n = vox.size() * 2;
  // sox writes raw 16-bit samples, two bytes each, for the n samples the ADPCM holds.
  ASSERT_EQ(raw.size(), 2 * n);

  const Result ours = Voxconv({"decode", "--type", "1", Path("voice.vox").string(), Path("voice.wav").string()});
  ASSERT_EQ(ours.status, 0) << ours.err;
  const Bytes wav = Load(Path("voice.wav"));
  ASSERT_EQ(wav.size(), 44 + n);

  // Differences in 8-bit sample units (sox's 16-bit value >> 8, + 128).
  std::vector<int> diff(n);
  double oursError = 0, soxError = 0;
  for (size_t i = 0; i < n; ++i) {
    // Rebuilds little-endian 16-bit samples. Then an arithmetic shift by 8 and +128 map them to
    // 8-bit: 4660 becomes 18, then 146; -1 becomes 127.
    const auto s16 = static_cast<int16_t>(raw[2 * i] | raw[2 * i + 1] << 8);
    const int theirs = (s16 >> 8) + 128;
    diff[i] = theirs - wav[44 + i];
    // Both decodes are also measured against the signal that was encoded.
    oursError += std::pow(wav[44 + i] - pcm[i], 2);
    soxError += std::pow(theirs - pcm[i], 2);
  }
  std::vector<long> prefix(n + 1);
  // Prefix sums give each window's mean in constant time.
  for (size_t i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + diff[i];
  constexpr size_t kHalfWindow = 256;
  int maxOffset = 0;
  double maxResidual = 0, sumSquares = 0;
  // Only positions with a full window are measured. The window is 512 samples, 64 ms at 8 kHz, and
  // the difference minus its local mean is what is left after the DC drift.
  for (size_t i = kHalfWindow; i + kHalfWindow < n; ++i) {
    const double offset = static_cast<double>(prefix[i + kHalfWindow] - prefix[i - kHalfWindow]) / (2 * kHalfWindow);
    const double residual = diff[i] - offset;
    maxResidual = std::max(maxResidual, std::abs(residual));
    sumSquares += residual * residual;
    maxOffset = std::max(maxOffset, std::abs(diff[i]));
  }
  // Averages over the n − 512 positions the loop visited.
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

// ---------------------------------------------------------------------------------------
// Recordings as an audio editor saves them: any sample coding, channel count and rate.

// Sample codings a test recording is written in.
enum class Coding { kU8, kS16, kS24, kS32, kFloat, kAlaw, kMulaw };

void PutSample(Bytes& b, Coding coding, double v) {
  // Writes the low bytes of value, least significant first.
  auto put = [&](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  // Through int64, a negative scaled value becomes its two's complement. At 16 bits, -0.5 gives
  // -16384, written as 00 C0.
  auto scaled = [&](double full) { return static_cast<uint32_t>(static_cast<int64_t>(std::lround(v * full))); };
  switch (coding) {
    // Unsigned 8-bit centres on 128: v = 0.5 gives 192.
    case Coding::kU8: b.push_back(static_cast<uint8_t>(std::lround(v * 127) + 128)); break;
    case Coding::kS16: put(scaled(32767), 2); break;
    case Coding::kS24: put(scaled(8388607), 3); break;
    case Coding::kS32: put(scaled(2147483647.0), 4); break;
    // A float is stored as its raw IEEE bits.
    case Coding::kFloat: {
      const float f = static_cast<float>(v);
      uint32_t bits;
      std::memcpy(&bits, &f, 4);
      put(bits, 4);
      break;
    }
    case Coding::kAlaw: b.push_back(g711::Linear16ToAlaw(static_cast<int>(std::lround(v * 32767)))); break;
    case Coding::kMulaw: b.push_back(g711::Linear16ToMulaw(static_cast<int>(std::lround(v * 32767)))); break;
  }
}

// A WAVE file with a format record of any length (16 bytes plain, 40 extensible).
Bytes WaveWithRecord(const Bytes& record, const Bytes& data) {
  Bytes b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
  // The fmt chunk length is the record's own size, 16 or 40, so the data chunk follows wherever
  // the record ends.
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(record.size() >> (8 * i)));
  b.insert(b.end(), record.begin(), record.end());
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(data.size() >> (8 * i)));
  b.insert(b.end(), data.begin(), data.end());
  const auto riff = static_cast<uint32_t>(b.size() - 8);
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
  return b;
}

// The WAVE_FORMAT_EXTENSIBLE record of a subformat tag.
Bytes ExtensibleRecord(uint16_t subformat, uint16_t channels, uint32_t rate, uint16_t bits) {
  // Tag 0xFFFE with an extension of 22 bytes. The plain part plus those 22 bytes makes the 40-byte
  // record.
  const WaveFormat f{0xFFFE, channels, rate, rate * channels * bits / 8, static_cast<uint16_t>(channels * bits / 8),
                     bits, 22};
  const auto head = WaveFormatBytes(f);
  Bytes r(head.begin(), head.end());
  r.insert(r.end(), {static_cast<uint8_t>(bits), 0, 3, 0, 0, 0});  // valid bits, channel mask
  // The subformat tag fills the first two bytes of the subformat GUID. The other 14 bytes stay
  // fixed.
  r.insert(r.end(), {static_cast<uint8_t>(subformat), static_cast<uint8_t>(subformat >> 8), 0, 0, 0, 0, 0x10, 0,
                     0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71});
  return r;
}

// Stereo frames of a sum of tones: the left channel at 5/4, the right at 3/4 of the
// mono mix the tools make of them.
Bytes StereoFrames(Coding coding, uint32_t rate, size_t frames, const std::function<double(size_t)>& mix) {
  Bytes b;
  for (size_t i = 0; i < frames; ++i) {
    // Each frame is left then right, so averaging the two gives (1.25 + 0.75)/2 = 1 times the mix.
    PutSample(b, coding, 1.25 * mix(i));
    PutSample(b, coding, 0.75 * mix(i));
  }
  (void)rate;
  return b;
}

double Tone(double amplitude, double hz, uint32_t rate, size_t i) {
  return amplitude * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate);
}

// The samples of a 16-bit mono PCM WAVE as written by decode --bits 16.
std::vector<double> Samples16(const Bytes& wave) {
  std::vector<double> x;
  for (size_t i = kWaveHeaderSize; i + 1 < wave.size(); i += 2)
    x.push_back(static_cast<int16_t>(wave[i] | wave[i + 1] << 8) / 32768.0);
  return x;
}

// Amplitude of the sine of frequency hz in x[from, from + n) (Hann window).
double ToneLevel(const std::vector<double>& x, size_t from, size_t n, uint32_t rate, double hz) {
  double re = 0, im = 0, weights = 0;
  for (size_t i = 0; i < n; ++i) {
    // A Hann window over n samples. n must be at least 2, and x must hold from + n samples.
    const double w = 0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / static_cast<double>(n - 1));
    const double phase = 2 * M_PI * hz * static_cast<double>(i) / rate;
    re += w * x[from + i] * std::cos(phase);
    im -= w * x[from + i] * std::sin(phase);
    weights += w;
  }
  // A sine of amplitude A correlates to about A/2 times the window's sum. Doubling and dividing by
  // that sum gives A back, e.g. 0.4 for the test tones.
  return 2 * std::hypot(re, im) / weights;
}

// Amplitude ratio in decibels: 0.5 gives -6.02, and 0 gives minus infinity.
double Db(double ratio) { return 20 * std::log10(ratio); }

// A 48 kHz 16-bit stereo recording of tone steps, to type 1 (8 kHz) and back: tones
// below 4 kHz keep their level, tones above it do not fold back into the band.
TEST_F(VoxconvTest, SweepKeepsThePassbandAndFoldsNothingBack) {
  constexpr uint32_t kRate = 48000;
  constexpr double kLevel = 0.4;
  const double steps[] = {300, 1000, 2000, 3000, 4700, 5500, 6500, 7500, 9000, 11000, 14000, 19000, 23000};
  // 12000 frames at 48 kHz per step become 2000 samples at 8 kHz, which is kOutStep.
  constexpr size_t kStep = kRate / 4;  // a quarter of a second each
  Bytes data;
  for (const double hz : steps) {
    const Bytes step = StereoFrames(Coding::kS16, kRate, kStep, [&](size_t i) { return Tone(kLevel, hz, kRate, i); });
    data.insert(data.end(), step.begin(), step.end());
  }
  Save(Path("sweep.wav"), Wave(1, kRate, 16, 2, data));
  Result r = Voxconv({"encode", "--type", "1", Path("sweep.wav").string(), Path("sweep.vox").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  r = Voxconv({"decode", "--type", "1", "--bits", "16", Path("sweep.vox").string(), Path("back.wav").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<double> back = Samples16(Load(Path("back.wav")));
  // A 1024-sample window is centred in each 2000-sample step, skipping 488 at each end to stay
  // clear of the switch between tones.
  constexpr size_t kOutStep = 2000, kWindow = 1024, kSkip = (kOutStep - kWindow) / 2;
  ASSERT_GE(back.size(), std::size(steps) * kOutStep);
  double worstAlias = -std::numeric_limits<double>::infinity();
  for (size_t k = 0; k < std::size(steps); ++k) {
    SCOPED_TRACE(steps[k]);
    // Folds a frequency into 0..4000 Hz, where an alias would land. 5500 gives 2500, 9000 gives
    // 1000, 14000 gives 2000 and 23000 gives 1000.
    double heard = std::fmod(steps[k], 8000);
    if (heard > 4000) heard = 8000 - heard;
    const double db = Db(ToneLevel(back, k * kOutStep + kSkip, kWindow, 8000, heard) / kLevel);
    if (steps[k] < 4000) {
      // Because the mono mix of the stereo frames equals kLevel, a passband tone must come back
      // within 1 dB of it.
      EXPECT_NEAR(db, 0, 1);
    } else {
      EXPECT_LE(db, -60);
      worstAlias = std::max(worstAlias, db);
    }
  }
  std::printf("largest alias of a tone above 4 kHz: %.1f dB (-inf: none left in the 8-bit samples)\n", worstAlias);
}

// The common recording formats at 11025 Hz in stereo: info tells the file's own format,
// encode mixes and resamples it, and decode --bits 16 --rate brings it back.
TEST_F(VoxconvTest, ReadsCommonRecordingFormats) {
  constexpr uint32_t kRate = 11025;
  constexpr double kLevel = 0.4, kHz = 440;
  // 11025/2 = 5512 frames, 0.500 s at any coding.
  constexpr size_t kFrames = kRate / 2;
  struct Case {
    const char* name;
    Coding coding;
    uint16_t bits;
    uint16_t tag;        // of the plain record
    uint16_t extensible;  // the subformat, or 0 for a plain record
    const char* format;
    const char* board;
  };
  const char* pcm11k = "DATA_FORMAT_PCM, DRT_11KHZ, 8 bits";
  const Case cases[] = {
      {"8-bit", Coding::kU8, 8, 1, 0, "0x0001 PCM", pcm11k},
      {"16-bit", Coding::kS16, 16, 1, 0, "0x0001 PCM", pcm11k},
      {"24-bit", Coding::kS24, 24, 1, 0, "0x0001 PCM", pcm11k},
      {"32-bit", Coding::kS32, 32, 1, 0, "0x0001 PCM", pcm11k},
      {"24-bit extensible", Coding::kS24, 24, 0, 1, "0xFFFE extensible (0x0001 PCM)",
       "error 20024: Unsupported WAVE format. wFormatTag = 65534"},
      {"float", Coding::kFloat, 32, 3, 0, "0x0003 IEEE float",
       "error 20024: Unsupported WAVE format. wFormatTag = 3"},
      {"float extensible", Coding::kFloat, 32, 0, 3, "0xFFFE extensible (0x0003 IEEE float)",
       "error 20024: Unsupported WAVE format. wFormatTag = 65534"},
      {"A-law", Coding::kAlaw, 8, 6, 0, "0x0006 A-law", "DATA_FORMAT_ALAW, DRT_11KHZ, 8 bits"},
      {"mu-law", Coding::kMulaw, 8, 7, 0, "0x0007 mu-law", "DATA_FORMAT_MULAW, DRT_11KHZ, 8 bits"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes data = StereoFrames(c.coding, kRate, kFrames, [&](size_t i) { return Tone(kLevel, kHz, kRate, i); });
    const fs::path in = Path("pluck.wav");
    // A nonzero subformat selects the 40-byte extensible record. Otherwise the plain 16-byte
    // record with the case's tag is used.
    Save(in, c.extensible ? WaveWithRecord(ExtensibleRecord(c.extensible, 2, kRate, c.bits), data)
                          : Wave(c.tag, kRate, c.bits, 2, data));
    Result r = Voxconv({"info", in.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    // The board line accepts plain PCM, A-law and mu-law at 11 kHz. It refuses float and any
    // extensible record by tag: 65534 is 0xFFFE.
    EXPECT_EQ(r.out, "file: " + in.string() + "\nformat: " + c.format + "\nchannels: 2\nbits: " +
                         std::to_string(c.bits) + "\nrate: 11025 Hz\nduration: 0.500 s\ndata: " +
                         std::to_string(data.size()) + " bytes\nboard: " + c.board + "\n");

    r = Voxconv({"encode", "--type", "1", in.string(), Path("pluck.vox").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    r = Voxconv({"decode", "--type", "1", "--bits", "16", "--rate", "11025", Path("pluck.vox").string(),
                 Path("back.wav").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes back = Load(Path("back.wav"));
    auto reader = WaveReader::Open(Path("back.wav"));
    ASSERT_TRUE(reader);
    // PCM, mono, 11025 Hz, 22050 bytes per second, 2-byte blocks, 16 bits, no extension.
    EXPECT_EQ(reader->format(), (WaveFormat{1, 1, kRate, 2 * kRate, 2, 16, 0}));
    const std::vector<double> x = Samples16(back);
    EXPECT_NEAR(static_cast<double>(x.size()), kFrames, 4);
    // 2048 samples from sample 1000 lie inside the 5512 returned, away from both ends.
    EXPECT_NEAR(Db(ToneLevel(x, 1000, 2048, kRate, kHz) / kLevel), 0, 0.5);
  }
}

// --gain and --normalize set the level, --dither keeps a tone quieter than one 8-bit
// step, which plain rounding turns into silence (type 3: mu-law holds the few 8-bit
// steps around zero nearly as they were; its rounding there moves the dithered level
// by a few decibels).
TEST_F(VoxconvTest, GainNormalizeAndDitherSetTheLevel) {
  constexpr uint32_t kRate = 8000;
  // kStep is one 8-bit step on the [-1, 1) scale.
  constexpr double kHz = 1000, kStep = 1.0 / 128;
  struct Case {
    std::vector<std::string> options;
    double amplitude;
    double expected;
    double toleranceDb;
  };
  const Case cases[] = {
      {{"--gain", "12"}, 0.05, 0.05 * std::pow(10, 12.0 / 20), 0.3},
      {{"--gain", "-6"}, 0.5, 0.5 * std::pow(10, -6.0 / 20), 0.3},
      {{"--normalize", "-6"}, 0.05, std::pow(10, -6.0 / 20), 0.3},
      {{"--normalize", "-3"}, 0.9, std::pow(10, -3.0 / 20), 0.3},
      {{}, 0.3 * kStep, 0, 0},  // rounds to silence
      {{"--dither"}, 0.3 * kStep, 0.3 * kStep, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.options.empty() ? "" : c.options[0]) << " " << c.amplitude);
    Bytes data;
    for (size_t i = 0; i < kRate; ++i) PutSample(data, Coding::kS16, Tone(c.amplitude, kHz, kRate, i));
    Save(Path("quiet.wav"), Wave(1, kRate, 16, 1, data));
    std::vector<std::string> args = {"encode", "--type", "3"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {Path("quiet.wav").string(), Path("quiet.vox").string()});
    Result r = Voxconv(args);
    ASSERT_EQ(r.status, 0) << r.err;
    r = Voxconv({"decode", "--type", "3", "--bits", "16", Path("quiet.vox").string(), Path("back.wav").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // Measures over the whole second, all 8000 samples.
    const double level = ToneLevel(Samples16(Load(Path("back.wav"))), 0, kRate, kRate, kHz);
    // An expected level of 0 marks the plain rounding case, which must end up below a twentieth of
    // a step.
    if (c.expected == 0) {
      EXPECT_LT(level, 0.05 * kStep);
    } else {
      EXPECT_NEAR(Db(level / c.expected), 0, c.toleranceDb);
    }
  }
}

// Files the tools cannot convert: a clear error naming the problem, status 1, and
// nothing written, from voxconv and from ipftool alike. info describes what it can.
TEST_F(VoxconvTest, RefusesUnreadableRecordings) {
  const std::string hint = "; convert it with sox first, e.g. sox IN.wav -e signed-integer -b 16 OUT.wav";
  Bytes shortExtensible = ExtensibleRecord(1, 2, 8000, 16);
  // Keeps only the first 18 bytes, while the record's size field still announces a 22-byte
  // extension.
  shortExtensible.resize(18);
  Bytes unknownSubformat = ExtensibleRecord(1, 2, 8000, 16);
  // Byte 30 is in the fixed part of the subformat GUID, so changing it leaves a GUID no reader
  // knows.
  unknownSubformat[30] = 0x42;
  Bytes misaligned = Wave(1, 8000, 16, 2, Bytes(8));
  // The block align field is byte 32 of the header.
  misaligned[32] = 3;  // 2 channels of 16 bits need 4
  struct Case {
    const char* name;
    Bytes file;
    const char* message;
    int infoStatus;
  };
  const Case cases[] = {
      {"MP3", Wave(0x55, 44100, 0, 2, Bytes(100)), "MPEG Layer 3 (0x0055) cannot be read", 0},
      {"GSM", Wave(0x31, 8000, 0, 1, Bytes(65)), "GSM 6.10 (0x0031) cannot be read", 0},
      {"unknown tag", Wave(0x1234, 8000, 8, 1, Bytes(10)), "unknown (0x1234) cannot be read", 0},
      {"12-bit PCM", Wave(1, 8000, 12, 1, Bytes(10)), "PCM of 12 bits cannot be read", 0},
      {"short extensible", WaveWithRecord(shortExtensible, Bytes(8)), "extensible format record is incomplete", 0},
      {"unknown subformat", WaveWithRecord(unknownSubformat, Bytes(8)), "unknown subformat", 0},
      {"block alignment", misaligned, "the block alignment 3 does not fit 2 channels of 16 bits", 0},
      {"no channels", Wave(1, 8000, 16, 0, Bytes(8)), "the format says 0 channels", 1},
      {"rate 0", Wave(1, 0, 16, 1, Bytes(8)), "the sample rate 0 Hz is outside 4000 to 192000 Hz", 1},
      {"rate 3999", Wave(1, 3999, 16, 1, Bytes(8)), "the sample rate 3999 Hz is outside", 1},
      {"absurd rate", Wave(1, 4294967295u, 8, 1, Bytes(8)), "the sample rate 4294967295 Hz is outside", 1},
  };
  const std::string ipftool = std::string(std::getenv("QRVLX_BIN_DIR") ? std::getenv("QRVLX_BIN_DIR") : ".") +
                              "/ipftool";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path in = Path("in.wav");
    Save(in, c.file);
    const auto before = Listing(dir_.path());
    const std::string message = c.message;
    Result r = Voxconv({"encode", "--type", "1", in.string(), Path("out.vox").string()});
    EXPECT_EQ(r.status, 1);
    // stderr must begin with "voxconv: ", the input path and ": ", which rfind at position 0
    // checks.
    EXPECT_EQ(r.err.rfind("voxconv: " + in.string() + ": ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    if (message.ends_with("cannot be read")) {
      EXPECT_NE(r.err.find(hint), std::string::npos) << r.err;
    }
    // ipftool must refuse the same file with the same message and leave out.ipf unwritten.
    r = RunProgram({ipftool, "build", Path("out.ipf").string(), "--type", "1", in.string()}, scratch_.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    EXPECT_EQ(Listing(dir_.path()), before);
    r = Voxconv({"info", in.string()});
    // info fails only where the format itself is unusable (no channels, rate out of range).
    // Otherwise it succeeds and shows the same message in its output.
    EXPECT_EQ(r.status, c.infoStatus) << r.err;
    if (c.infoStatus == 0) {
      EXPECT_NE(r.out.find(message), std::string::npos) << r.out;
    }
  }
}

}  // namespace
}  // namespace audio

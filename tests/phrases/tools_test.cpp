// The phrase tools run as real processes: qrvlx-phrase --expand and --render, ipftool
// build, list and extract, and the standard vocabulary built with the tree.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/wave_file.h"
#include "audio/wave_format.h"
#include "phrases/ipf_format.h"
#include "phrases/prompt_files.h"
#include "phrases/vox_pcm.h"
#include "platform/kernel/root.h"
#include "tests/support/test_main.h"

namespace {

namespace fs = std::filesystem;
using namespace qrvlx;

std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct Result {
  int status;
  std::string out;
  std::string err;
};

std::vector<std::uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

Result RunTool(const std::string& tool, const std::vector<std::string>& args) {
  const char* bin = std::getenv("QRVLX_BIN_DIR");
  testing_support::TempDir scratch;
  const fs::path errors = scratch.path() / "stderr";
  std::string command = Quote(std::string(bin ? bin : ".") + "/" + tool);
  for (const std::string& a : args) command.append(" ").append(Quote(a));
  command.append(" 2>").append(Quote(errors.string()));
  Result r{-1, "", ""};
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return r;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
  const int status = ::pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const auto err = ReadFile(errors);
  r.err.assign(err.begin(), err.end());
  return r;
}

std::vector<std::uint8_t> WaveData(const fs::path& path, std::uint32_t* rate = nullptr) {
  auto reader = audio::WaveReader::Open(path);
  EXPECT_TRUE(reader.has_value());
  if (!reader) return {};
  if (rate) *rate = reader->format().nSamplesPerSec;
  std::vector<std::uint8_t> data(reader->dataSize());
  std::size_t got = 0;
  bool end = false;
  EXPECT_EQ(reader->Read(data, got, end), 0);
  data.resize(got);
  return data;
}

std::vector<std::uint8_t> Tone(std::size_t count, int period) {
  std::vector<std::uint8_t> s(count);
  for (std::size_t i = 0; i < count; ++i) s[i] = std::uint8_t(128 + ((int(i) % period) < period / 2 ? 60 : -60));
  return s;
}

void WriteWave(const fs::path& path, std::uint32_t rate, const std::vector<std::uint8_t>& samples) {
  auto writer = audio::WaveWriter::Create(path, audio::kWaveTagPcm, rate);
  ASSERT_TRUE(writer.has_value());
  ASSERT_EQ(writer->Append(samples), 0);
  ASSERT_EQ(writer->Close(), 0u);
}

TEST(PhraseTools, ExpandPrintsTheElementsOrTheError) {
  struct Case {
    const char* phrase;
    const char* out;
    int status;
  };
  // The list goes to standard output, an error to standard error.
  const Case cases[] = {
      {"num=12345", "D.60 D.77 D.51 D.76 D.70 D.53\n", 0},
      {"welcome.vox;A.12;xy.vox,2;time=0905", "welcome.vox,UseProp A.12 xy.vox,2 D.57 D.47 D.53 S.13\n", 0},
      {"", "\n", 0},
      {"x,4", "Bad phrase: Wave files are not supported in phrases.\n", 1},
      {"a.vox", "Bad phrase: Please check the syntax of your phrase.\n", 1},
      {"val=3", "Part of the phrase is too long. (unknown keyword val: num, ord, mny, date, time or str)\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phrase);
    const Result r = RunTool("qrvlx-phrase", {"--expand", c.phrase});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(c.status == 0 ? r.out : r.err, c.out);
    EXPECT_EQ(c.status == 0 ? r.err : r.out, "");
  }
}

TEST(PhraseTools, IpftoolBuildsListsAndExtracts) {
  testing_support::TempDir dir;
  const auto tone = Tone(1600, 16);
  WriteWave(dir.path() / "tone.wav", 8000, tone);
  const std::vector<std::uint8_t> raw = {0x12, 0x34, 0x56};
  {
    std::ofstream(dir.path() / "raw.vox", std::ios::binary).write(reinterpret_cast<const char*>(raw.data()), 3);
  }
  const fs::path ipf = dir.path() / "T.ipf";
  ASSERT_EQ(RunTool("ipftool", {"build", ipf.string(), "--type", "1", (dir.path() / "tone.wav").string(), "@silence:100",
                            (dir.path() / "raw.vox").string()})
                .status,
            0);
  const std::vector<std::uint8_t> encoded = EncodeVox(1, tone);
  const std::vector<std::uint8_t> silence = EncodeVox(1, std::vector<std::uint8_t>(800, 128));
  const Result list = RunTool("ipftool", {"list", ipf.string()});
  EXPECT_EQ(list.status, 0);
  EXPECT_NE(list.out.find(": 3 prompts, 3 directory entries, rate 8000 Hz, " +
                          std::to_string(encoded.size() + silence.size() + 3) + " data bytes"),
            std::string::npos)
      << list.out;
  EXPECT_NE(list.out.find("    3 offset " + std::to_string(60 + encoded.size() + silence.size()) + " length 3\n"),
            std::string::npos)
      << list.out;

  ASSERT_EQ(RunTool("ipftool", {"extract", ipf.string(), "2", (dir.path() / "2.vox").string()}).status, 0);
  EXPECT_EQ(ReadFile(dir.path() / "2.vox"), silence);
  ASSERT_EQ(RunTool("ipftool", {"extract", ipf.string(), "3", (dir.path() / "3.vox").string()}).status, 0);
  EXPECT_EQ(ReadFile(dir.path() / "3.vox"), raw);
  ASSERT_EQ(RunTool("ipftool", {"extract", ipf.string(), "1", (dir.path() / "1.wav").string()}).status, 0);
  audio::AdpcmState state;
  std::vector<std::uint8_t> decoded;
  DecodeVox(1, encoded, state, decoded);
  std::uint32_t rate = 0;
  EXPECT_EQ(WaveData(dir.path() / "1.wav", &rate), decoded);
  EXPECT_EQ(rate, 8000u);

  EXPECT_EQ(RunTool("ipftool", {"extract", ipf.string(), "4", (dir.path() / "4.vox").string()}).status, 1);
  EXPECT_EQ(RunTool("ipftool", {"build", ipf.string(), "--type", "5", "@silence:1"}).status, 2);
  EXPECT_EQ(RunTool("ipftool", {"build", ipf.string(), "--type", "0", (dir.path() / "none.wav").string()}).status, 1);
}

TEST(PhraseTools, RenderPlaysEachRunFromTheDeclaredPromptFiles) {
  testing_support::TempDir dir;
  WriteWave(dir.path() / "a1.wav", 8000, Tone(800, 10));
  WriteWave(dir.path() / "a2.wav", 8000, Tone(400, 20));
  WriteWave(dir.path() / "b1.wav", 6000, Tone(600, 12));
  const fs::path a = dir.path() / "A.ipf", b = dir.path() / "B.ipf";
  ASSERT_EQ(RunTool("ipftool", {"build", a.string(), "--type", "1", (dir.path() / "a1.wav").string(),
                            (dir.path() / "a2.wav").string()})
                .status,
            0);
  ASSERT_EQ(RunTool("ipftool", {"build", b.string(), "--type", "0", (dir.path() / "b1.wav").string()}).status, 0);
  std::ofstream(platform::WindowsDirectory() / "qrvlx.ini")
      << "[Voice]\nIPFA=" << a.string() << "\nIPFB=" << b.string() << "\n";

  // One run of A: the prompts decode with one ADPCM state carried across them.
  const fs::path out = dir.path() / "out.wav";
  ASSERT_EQ(RunTool("qrvlx-phrase", {"--render", out.string(), "A.1;A.2;A.1"}).status, 0);
  const auto p1 = EncodeVox(1, Tone(800, 10)), p2 = EncodeVox(1, Tone(400, 20));
  std::vector<std::uint8_t> expected;
  audio::AdpcmState state;
  for (const auto* p : {&p1, &p2, &p1}) DecodeVox(1, *p, state, expected);
  std::uint32_t rate = 0;
  EXPECT_EQ(WaveData(out, &rate), expected);
  EXPECT_EQ(rate, 8000u);

  // A run at 6 kHz joins the 8 kHz output resampled; an unknown prompt file is an
  // error, but what can be played is.
  ASSERT_EQ(RunTool("qrvlx-phrase", {"--render", out.string(), "B.1;Z.1;A.2"}).status, 1);
  EXPECT_EQ(WaveData(out, &rate).size(), 800u + 400u);
  // Nothing playable: no output, and the previous one stays as it was.
  const auto previous = ReadFile(out);
  for (const char* phrase : {"A.1;a.vox", "Z.1", "foo=1"}) {
    SCOPED_TRACE(phrase);
    const Result r = RunTool("qrvlx-phrase", {"--render", out.string(), phrase});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadFile(out), previous);
  }
  EXPECT_NE(RunTool("qrvlx-phrase", {"--render", out.string(), "foo=1"}).err.find("(unknown keyword foo"),
            std::string::npos);
  // A folder that cannot be written: the reason is given, nothing is left behind.
  const Result r = RunTool("qrvlx-phrase", {"--render", (dir.path() / "none" / "x.wav").string(), "A.1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("No such file or directory"), std::string::npos) << r.err;
}

// Hostile inputs: each refused with a reason and a non-zero status, and no output.
TEST(PhraseTools, IpftoolRefusesBadInputsAndLeavesNoOutput) {
  testing_support::TempDir dir;
  auto wave = [&](const char* name, std::uint32_t rate) {
    std::vector<std::uint8_t> bytes = ReadFile(dir.path() / "good.wav");
    for (int i = 0; i < 4; ++i) bytes[24 + i] = std::uint8_t(rate >> (8 * i));  // nSamplesPerSec
    std::ofstream(dir.path() / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                             std::streamsize(bytes.size()));
    return (dir.path() / name).string();
  };
  WriteWave(dir.path() / "good.wav", 8000, Tone(1000, 10));
  const fs::path out = dir.path() / "out.ipf";
  ASSERT_EQ(RunTool("ipftool", {"build", out.string(), "--type", "1", (dir.path() / "good.wav").string()}).status, 0);
  const auto before = ReadFile(out);
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"build", out.string(), "--type", "1", wave("rate0.wav", 0)}, "sample rate 0 Hz is outside 4000 to 192000 Hz"},
      {{"build", out.string(), "--type", "1", wave("rate1.wav", 1)}, "sample rate 1 Hz is outside"},
      {{"build", out.string(), "--type", "1", wave("ratemax.wav", 0xFFFFFFFF)}, "sample rate 4294967295 Hz"},
      {{"build", out.string(), "--type", "1", "@silence:abc"}, "silence must be 0 to 60000 ms"},
      {{"build", out.string(), "--type", "1", "@silence:"}, "silence must be 0 to 60000 ms"},
      {{"build", out.string(), "--type", "1", dir.path().string()}, "Is a directory"},
      {{"list", dir.path().string()}, "Is a directory"},
      {{"extract", dir.path().string(), "1", (dir.path() / "x.vox").string()}, "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const Result r = RunTool("ipftool", c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(out), before);
    EXPECT_FALSE(fs::exists(dir.path() / "x.vox"));
  }
  // Only the two files made here and the wave files remain: no temporary file.
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
}

TEST(PhraseTools, StandardVocabularyHoldsEveryPromptTheExpansionsUse) {
  const char* bin = std::getenv("QRVLX_BIN_DIR");
  const fs::path prompts = fs::path(bin ? bin : ".") / ".." / "share" / "qrvlx" / "prompts";
  if (!fs::exists(prompts / "32k" / "D.ipf")) GTEST_SKIP() << "vocabulary not built (espeak-ng missing?)";
  struct Case {
    const char* path;
    char id;
    int voxType;
    std::uint32_t prompts;
    std::uint32_t bytesPerSecond;
  };
  const Case cases[] = {{"24k/D.ipf", 'D', 0, 111, 3000}, {"24k/S.ipf", 'S', 0, 84, 3000},
                        {"32k/D.ipf", 'D', 1, 111, 4000}, {"32k/S.ipf", 'S', 1, 84, 4000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    PromptFileRegistry registry({[](std::uint16_t code, const std::string& text) {
                                   ADD_FAILURE() << code << " " << text;
                                 },
                                 {}, {}});
    ASSERT_EQ(registry.Declare(c.id, (prompts / c.path).string()), 0);
    const IpfEntry* e = registry.Find(c.id);
    EXPECT_EQ(e->voxType, c.voxType);
    EXPECT_EQ(e->header.promptCount, c.prompts);
    // Spoken words last at least a tenth of a second; the silent fillers are 150 ms.
    for (int n : {1, 26, 31, 37, 47, 48, 68, 75, 79, 102, 111}) {
      if (c.id != 'D' || n > int(c.prompts)) continue;
      EXPECT_GT(e->Prompt(unsigned(n))->length, c.bytesPerSecond / 10) << "D." << n;
    }
    for (int n : {1, 12, 13, 14, 15, 45, 82, 84}) {
      if (c.id != 'S') continue;
      EXPECT_GT(e->Prompt(unsigned(n))->length, c.bytesPerSecond / 10) << "S." << n;
    }
  }
}

}  // namespace

// The phrase player on a line whose list play reads back every region it is given:
// runs of one VOX type, the handle limit per run, skipped elements and their
// errors, and the stops on digit, abort and hang-up.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "phrases/phrase_log.h"
#include "phrases/phrase_player.h"
#include "phrases/prompt_files.h"
#include "tests/phrases/ipf_fixture.h"
#include "tests/support/test_main.h"

namespace {

using namespace qrvlx;

// /proc/self/fd also lists ".", ".." and the descriptor of the open directory itself, so only the
// difference between two counts is meaningful.
int OpenDescriptors() {
  int count = 0;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (::readdir(d)) ++count;
    ::closedir(d);
  }
  return count;
}

class PhrasePlayerTest : public ::testing::Test {
 protected:
  PhrasePlayerTest() {
    // A and B differ in rate, so their prompts play with different VOX types and never share a
    // run.
    phrases_test::WritePromptFile(dir_.path(), 'A', 8000, 20);  // 32 kbit/s
    phrases_test::WritePromptFile(dir_.path(), 'B', 6000, 5);   // 24 kbit/s
    for (const char* name : {"welcome.vox", "f1.vox", "f2.vox", "f3.vox"}) {
      const std::string text = name;
      phrases_test::WriteBytes(dir_.path() / name, {text.begin(), text.end()});
    }
    // Registry errors and line errors both land in errors_ in the form "<code> <text>", so one
    // vector shows every refusal.
    registry_.SetHooks({[this](std::uint16_t code, const std::string& text) { errors_.push_back(std::to_string(code) + " " + text); }, {}, {}});
    EXPECT_EQ(registry_.Declare('A', (dir_.path() / "A.ipf").string()), 0);
    EXPECT_EQ(registry_.Declare('B', (dir_.path() / "B.ipf").string()), 0);
    EXPECT_EQ(::chdir(dir_.path().c_str()), 0);

    line_.prompts = &registry_;
    // Every region but the last must have kind 0 and is read back through its handle. The last
    // must be the -1 terminator, which is not sent as data.
    line_.PlayFileList = [this](std::span<const FileRegion> regions, int voxType, int, const std::string&) {
      std::string run = std::to_string(voxType) + ":";
      EXPECT_EQ(regions.back().offset, -1);
      for (const FileRegion& r : regions.first(regions.size() - 1)) {
        EXPECT_EQ(r.kind, 0);
        std::string data(std::size_t(r.length), '\0');
        EXPECT_EQ(::pread(r.handle, data.data(), data.size(), r.offset), ssize_t(data.size()));
        run += " " + data;
      }
      runs_.push_back(run);
      ++played_;
      return std::uint16_t(0);
    };
    line_.ReportError = [this](std::uint16_t code, const std::string& text) {
      errors_.push_back(std::to_string(code) + " " + text);
    };
    // Each of these three checks turns true once played_ reaches its threshold; a threshold of 0
    // leaves it off. For example, digitAfter_=1 stops the phrase after its first run.
    line_.IsHangupDetected = [this] { return hangupAfter_ > 0 && played_ >= hangupAfter_; };
    line_.TakeAbortPending = [this] { return abortAfter_ > 0 && played_ >= abortAfter_; };
    line_.PlayStoppedByDigit = [this] { return digitAfter_ > 0 && played_ >= digitAfter_; };
    line_.HangupError = [] { return std::uint16_t(20102); };
  }
  ~PhrasePlayerTest() override { EXPECT_EQ(::chdir("/"), 0); }

  // Resets the per-call state, plays with stop select 1 and no tones, and returns the runs as
  // "[type: data…]" joined with nothing between them.
  std::string Play(const std::string& phrase, int voxFileType) {
    runs_.clear();
    errors_.clear();
    played_ = 0;
    status_ = PlayPhrase(line_, phrase, 1, "", voxFileType);
    std::string out;
    for (const std::string& r : runs_) out += "[" + r + "]";
    return out;
  }

  testing_support::TempDir dir_;
  PromptFileRegistry registry_;
  PhraseLine line_;
  std::vector<std::string> runs_;
  std::vector<std::string> errors_;
  int played_ = 0;
  int hangupAfter_ = 0, abortAfter_ = 0, digitAfter_ = 0;
  std::uint16_t status_ = 0;
};

// UseProp files take the voxFileType argument, while prompts take the type that matches their
// file's rate. Distinct .vox files count against maxHandles, but prompts of one IPF file do not,
// as the "f1.vox;A.1;A.2;f2.vox;A.3" case with limit 1 shows.
TEST_F(PhrasePlayerTest, RunsFollowTheVoxTypeAndTheHandleLimit) {
  struct Case {
    const char* phrase;
    int voxFileType;
    int maxHandles;
    const char* runs;
  };
  const Case cases[] = {
      {"welcome.vox;A.12;A.13", 1, 1, "[1: welcome.vox A.12 A.13]"},
      {"welcome.vox;A.12;A.13", 0, 1, "[0: welcome.vox][1: A.12 A.13]"},
      {"welcome.vox,0;A.12", 1, 1, "[0: welcome.vox][1: A.12]"},
      {"A.12;B.3", 1, 1, "[1: A.12][0: B.3]"},
      {"A.1;A.2;B.1;B.2;A.3", 1, 1, "[1: A.1 A.2][0: B.1 B.2][1: A.3]"},
      {"f1.vox;f2.vox;f3.vox", 1, 1, "[1: f1.vox][1: f2.vox][1: f3.vox]"},
      {"f1.vox;f2.vox;f3.vox", 1, 2, "[1: f1.vox f2.vox][1: f3.vox]"},
      {"f1.vox;f2.vox;f3.vox", 1, 8, "[1: f1.vox f2.vox f3.vox]"},
      {"f1.vox;A.1;A.2;f2.vox;A.3", 1, 1, "[1: f1.vox A.1 A.2][1: f2.vox A.3]"},
      {"f1.vox,1;f2.vox,3;f3.vox", 3, 8, "[1: f1.vox][3: f2.vox f3.vox]"},
      {"num=12;ord=2;B.4", 1, 1, ""},  // D and S are not declared here
      {"", 1, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phrase);
    line_.maxHandlesPerChannel = c.maxHandles;
    const std::string runs = Play(c.phrase, c.voxFileType);
    // For the typed-value row the table's runs are not used. D and S are undeclared, so their
    // prompts fail with two errors and only B.4 plays.
    if (std::string(c.phrase).starts_with("num")) {
      EXPECT_EQ(runs, "[0: B.4]");
      EXPECT_EQ(errors_.size(), 2u);  // D.60 and S.16: no such prompt files
    } else {
      EXPECT_EQ(runs, c.runs);
      EXPECT_TRUE(errors_.empty());
    }
    EXPECT_EQ(status_, 0);
  }
}

TEST_F(PhrasePlayerTest, FaultyElementsAreSkippedAndTheRestPlays) {
  const int before = OpenDescriptors();
  // A has prompts 1 to 20, so A.0 and A.21 are out of range. Each faulty element is skipped and
  // its neighbours still join runs.
  EXPECT_EQ(Play("f1.vox;nofile.vox;Z.1;A.0;A.21;A.2;str=?;A.3", 1), "[1: f1.vox][1: A.2 A.3]");
  EXPECT_EQ(errors_, (std::vector<std::string>{"20066 Cannot open nofile.vox DOS error No such file or directory",
                                               "20067 IPFZ not defined", "20068 IPFA.0: invalid prompt nr",
                                               "20068 IPFA.21: invalid prompt nr"}));
  EXPECT_EQ(OpenDescriptors(), before);  // every handle of a run is closed after it

  // A directory entry past what a region can carry is refused, not sent as the end.
  qrvlx::IpfHeader h;
  h.entryCount = h.promptCount = 2;
  h.digRate = 8000;
  const auto header = qrvlx::EncodeIpfHeader(h);
  std::vector<std::uint8_t> bad(header.begin(), header.end());
  bad.insert(bad.end(), {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0, 48, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0});
  bad.insert(bad.end(), {'C', '.', '2'});
  phrases_test::WriteBytes(dir_.path() / "C.ipf", bad);
  ASSERT_EQ(registry_.Declare('C', (dir_.path() / "C.ipf").string()), 0);
  // C.1 is refused as an invalid prompt number while C.2 in the same file still plays.
  EXPECT_EQ(Play("C.1;C.2", 1), "[1: C.2]");
  EXPECT_EQ(errors_, std::vector<std::string>{"20068 IPFC.1: invalid prompt nr"});

  // An entry that claims more than the file holds (here 2 GB of a 51-byte file) is
  // refused before the list play would read or a renderer allocate it.
  bad[24 + 4] = 0xFF, bad[24 + 5] = 0xFF, bad[24 + 6] = 0xFF, bad[24 + 7] = 0x7F;  // entry 1 length
  bad[24] = 48, bad[25] = bad[26] = bad[27] = 0;                                   // entry 1 offset
  phrases_test::WriteBytes(dir_.path() / "D.ipf", bad);
  ASSERT_EQ(registry_.Declare('D', (dir_.path() / "D.ipf").string()), 0);
  const int open = OpenDescriptors();
  // D.ipf is a copy of C's image, so D.2 still reads back the text "C.2".
  EXPECT_EQ(Play("D.1;D.2", 1), "[1: C.2]");
  EXPECT_EQ(errors_, std::vector<std::string>{"20068 IPFD.1: prompt passes the end of the file"});
  // The refused entry leaves no descriptor open.
  EXPECT_EQ(OpenDescriptors(), open);

  // A syntax error anywhere refuses the whole phrase before any run plays, including the elements
  // in front of it.
  EXPECT_EQ(Play("f1.vox;A.1;a.vox", 1), "");
  EXPECT_EQ(errors_, std::vector<std::string>{"30038 Bad phrase: Please check the syntax of your phrase."});
  EXPECT_EQ(Play("A.1;x=y", 1), "");
  EXPECT_EQ(errors_, std::vector<std::string>{"20071 Part of the phrase is too long."});
  // Worked: 127 str= prompts plus B.1, A.1 and A.2 make 130 elements. That is over 128, so nothing
  // plays.
  EXPECT_EQ(Play("B.1;str=" + std::string(127, 'a') + ";A.1;A.2", 1), "");
  EXPECT_EQ(errors_, std::vector<std::string>{"20071 Phrase too long"});
}

TEST_F(PhrasePlayerTest, DigitAbortAndHangupStopThePhrase) {
  const std::string phrase = "A.1;B.1;A.2";
  EXPECT_EQ(Play(phrase, 1), "[1: A.1][0: B.1][1: A.2]");
  digitAfter_ = 1;
  EXPECT_EQ(Play(phrase, 1), "[1: A.1]");
  digitAfter_ = 0;
  abortAfter_ = 2;
  EXPECT_EQ(Play(phrase, 1), "[1: A.1][0: B.1]");
  abortAfter_ = 0;
  hangupAfter_ = 1;
  EXPECT_EQ(Play(phrase, 1), "[1: A.1]");
  EXPECT_EQ(status_, 20102);
}

TEST_F(PhrasePlayerTest, ARunNeverOverflowsTheRegionList) {
  std::string phrase;
  for (int k = 1; k <= 5; ++k) phrase += "A." + std::to_string(k) + ";";
  // Five prompts with room for 3 regions per run split into 3 and 2.
  line_.maxRegionsPerRun = 3;
  EXPECT_EQ(Play(phrase, 1), "[1: A.1 A.2 A.3][1: A.4 A.5]");
  // By default a run fills the line's phrase buffer, terminator included.
  line_.maxRegionsPerRun = kPhraseBufferEntries - 1;
  phrase.clear();
  for (int k = 0; k < 128; ++k) phrase += "A." + std::to_string(k % 20 + 1) + ";";
  runs_.clear();
  std::vector<std::size_t> sizes;
  line_.PlayFileList = [&](std::span<const FileRegion> regions, int, int, const std::string&) {
    sizes.push_back(regions.size());
    return std::uint16_t(0);
  };
  PlayPhrase(line_, phrase, 1, "", 1);
  // The sizes include the terminator, so {128, 2} means 127 prompts and then 1. With
  // maxRegionsPerRun set to kPhraseBufferEntries − 1, that puts kPhraseBufferEntries at 128.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{128, 2}));
}

TEST_F(PhrasePlayerTest, DetailedLogNamesTheFilesOfEachRun) {
  // The sink lambda has no capture, so the text it writes goes to a static.
  static std::string log;
  log.clear();
  PhraseLogSink previous = SetPhraseLogSink([](const std::string& text) { log += text; });
  line_.logDetail = true;
  line_.maxHandlesPerChannel = 2;
  Play("f1.vox;A.1;f2.vox", 1);
  // The previous sink is restored before the checks, and the detailed log must start with the
  // first file of the run and list f2.vox on a line of its own.
  SetPhraseLogSink(previous);
  EXPECT_TRUE(log.starts_with("PlaySubPhrase: f1.vox[")) << log;
  EXPECT_NE(log.find("\nf2.vox["), std::string::npos) << log;
}

}  // namespace

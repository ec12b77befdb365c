// The prompt-file registry: declaration checks and errors, the rate override,
// lookup, the dump and the release of every handle.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "phrases/phrase_log.h"
#include "phrases/prompt_files.h"
#include "tests/phrases/ipf_fixture.h"
#include "tests/support/test_main.h"

namespace {

using namespace qrvlx;
using phrases_test::WriteBytes;
using phrases_test::WritePromptFile;

struct Reported {
  std::uint16_t code;
  std::string text;
};

class PromptFilesTest : public ::testing::Test {
 protected:
  PromptFilesTest() : registry_(Hooks()) {}

  IpfHooks Hooks() {
    IpfHooks hooks;
    hooks.report = [this](std::uint16_t code, const std::string& text) { reported_.push_back({code, text}); };
    return hooks;
  }

  std::string Path(const char* name) const { return (dir_.path() / name).string(); }

  testing_support::TempDir dir_;
  std::vector<Reported> reported_;
  PromptFileRegistry registry_;
};

std::vector<std::uint8_t> Header(std::uint32_t entries, std::uint32_t rate, std::uint32_t prompts) {
  IpfHeader h;
  h.entryCount = entries;
  h.digRate = rate;
  h.promptCount = prompts;
  const auto bytes = EncodeIpfHeader(h);
  return {bytes.begin(), bytes.end()};
}

TEST_F(PromptFilesTest, DeclarationErrorsLeaveTheRegistryAsItWas) {
  WritePromptFile(dir_.path(), 'A', 8000, 3);
  WriteBytes(dir_.path() / "short.ipf", std::vector<std::uint8_t>(10, 0));
  WriteBytes(dir_.path() / "none.ipf", Header(0, 6000, 0));
  WriteBytes(dir_.path() / "many.ipf", Header(2729, 6000, 2729));
  auto cut = Header(5, 6000, 5);
  cut.resize(cut.size() + 2 * 12);  // two of five directory entries
  WriteBytes(dir_.path() / "cut.ipf", cut);
  WriteBytes(dir_.path() / "huge.ipf", Header(0xFFFFFFFF, 6000, 5));
  ASSERT_EQ(registry_.Declare('A', Path("A.ipf")), 0);

  struct Case {
    char id;
    std::string value;
    std::uint16_t code;
    std::string text;
  };
  const Case cases[] = {
      {'_', Path("A.ipf"), 30059, "qrvlx.ini, IPF: Invalid identifier"},
      {'\xe9', Path("A.ipf"), 30059, "qrvlx.ini, IPF: Invalid identifier"},
      {'A', Path("A.ipf"), 30060, "IPFA defined twice in qrvlx.ini"},
      {'M', Path("missing.ipf"), 30061, "IPFM: Cannot open " + Path("missing.ipf") + ", code=2"},
      {'S', Path("short.ipf"), 30062, "Error reading " + Path("short.ipf") + "\n"},
      {'N', Path("none.ipf"), 30063, Path("none.ipf") + ": invalid nr prompts in file"},
      {'X', Path("many.ipf"), 30063, Path("many.ipf") + ": invalid nr prompts in file"},
      {'C', Path("cut.ipf"), 30062, Path("cut.ipf") + ": error reading directory"},
      {'H', Path("huge.ipf") + ";24K", 30062, Path("huge.ipf") + ": error reading directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    reported_.clear();
    EXPECT_EQ(registry_.Declare(c.id, c.value), c.code);
    ASSERT_EQ(reported_.size(), 1u);
    EXPECT_EQ(reported_[0].code, c.code);
    EXPECT_EQ(reported_[0].text, c.text);
    EXPECT_EQ(registry_.size(), 1u);
    if (c.id != 'A') {
      EXPECT_EQ(registry_.Find(c.id), nullptr);
    }
  }
  // The first declaration of A is the one kept.
  ASSERT_NE(registry_.Find('A'), nullptr);
  EXPECT_EQ(registry_.Find('A')->path, Path("A.ipf"));
}

TEST_F(PromptFilesTest, RateOverrideAndHeaderRateChooseTheVoxType) {
  WritePromptFile(dir_.path(), 'S', 6000, 2);
  WritePromptFile(dir_.path(), 'E', 8000, 2);
  WritePromptFile(dir_.path(), 'O', 6053, 2);
  WritePromptFile(dir_.path(), 'U', 11025, 2);
  const std::string six = Path("S.ipf");
  struct Case {
    char id;
    std::string value;
    int voxType;
    std::string path;
    std::string warning;
  };
  const Case cases[] = {
      {'a', six, 0, six, ""},
      {'b', Path("E.ipf"), 1, Path("E.ipf"), ""},
      {'c', Path("O.ipf"), 0, Path("O.ipf"), ""},
      {'d', Path("U.ipf"), 0, Path("U.ipf"), "IPF " + Path("U.ipf") + " unknown digrate=11025, 24 KHz assumed"},
      {'e', six + ";32K", 1, six, ""},
      {'f', six + ",  64k \t", 3, six, ""},
      {'g', Path("E.ipf") + ";24K", 0, Path("E.ipf"), ""},
      {'h', six + ";48K", 2, six, ""},
      {'i', six + ";33K", 0, six, "qrvlx.ini: Invalid rate 33K specified for IPF=" + six},
      {'j', six + "; 32 K", 0, six, ""},
      {'k', Path("U.ipf") + ";32K", 1, Path("U.ipf"), ""},
      {'l', six + "  ", 0, six, ""},
      {'m', six + " \t; 48K", 2, six, ""},  // blanks before the separator are not the path's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    reported_.clear();
    EXPECT_EQ(registry_.Declare(c.id, c.value), 0);
    const IpfEntry* e = registry_.Find(c.id);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->voxType, c.voxType);
    EXPECT_EQ(e->path, c.path);
    if (c.warning.empty()) {
      EXPECT_TRUE(reported_.empty());
    } else {
      ASSERT_EQ(reported_.size(), 1u);
      EXPECT_EQ(reported_[0].text, c.warning);
    }
  }
}

TEST_F(PromptFilesTest, IdentifiersAreCaseSensitiveAndPromptsAreBounded) {
  WritePromptFile(dir_.path(), 'A', 6000, 3);
  WritePromptFile(dir_.path(), 'a', 8000, 2);
  // A directory shorter than the prompt count: prompts beyond it have no entry.
  auto partial = Header(2, 8000, 4);
  partial.resize(partial.size() + 2 * 12);
  WriteBytes(dir_.path() / "P.ipf", partial);
  EXPECT_EQ(registry_.Declare('A', Path("A.ipf")), 0);
  EXPECT_EQ(registry_.Declare('a', Path("a.ipf")), 0);
  EXPECT_EQ(registry_.Declare('7', Path("P.ipf")), 0);
  EXPECT_TRUE(reported_.empty());
  EXPECT_EQ(registry_.Find('A')->voxType, 0);
  EXPECT_EQ(registry_.Find('a')->voxType, 1);
  EXPECT_EQ(registry_.Find('B'), nullptr);

  const IpfEntry* a = registry_.Find('A');
  EXPECT_EQ(a->Prompt(0), nullptr);
  EXPECT_EQ(a->Prompt(4), nullptr);
  ASSERT_NE(a->Prompt(3), nullptr);
  EXPECT_EQ(a->Prompt(3)->offset, 24u + 3 * 12 + 3 + 3);
  EXPECT_EQ(a->Prompt(3)->length, 3u);
  const IpfEntry* p = registry_.Find('7');
  EXPECT_NE(p->Prompt(2), nullptr);
  EXPECT_EQ(p->Prompt(3), nullptr);
}

TEST_F(PromptFilesTest, DumpAndReleaseAll) {
  const auto a = WritePromptFile(dir_.path(), 'A', 8000, 3);
  WritePromptFile(dir_.path(), 'B', 6000, 2);
  std::vector<int> boardClosed;
  IpfHooks hooks = Hooks();
  hooks.boardOpen = [](const std::string& path) { return path.ends_with("A.ipf") ? 7 : -1; };
  hooks.boardClose = [&](int h) { boardClosed.push_back(h); };
  registry_.SetHooks(hooks);
  ASSERT_EQ(registry_.Declare('A', a.string()), 0);
  ASSERT_EQ(registry_.Declare('B', Path("B.ipf") + ";64K"), 0);
  const IpfEntry* ea = registry_.Find('A');
  const IpfEntry* eb = registry_.Find('B');
  EXPECT_EQ(ea->openState, kIpfBoardOpen);
  EXPECT_EQ(eb->openState, kIpfOsOpen);
  const int fa = ea->osHandle, fb = eb->osHandle;
  const std::string expected =
      "IPFB=" + Path("B.ipf") + "\nWindows File Handle=" + std::to_string(fb) +
      " Dialogic File Handle=-1 Bytes 6, FileSize 54, 2 Prompts, 64 Kbps, Hdr=6000 Hz\n" + "IPFA=" + a.string() +
      "\nWindows File Handle=" + std::to_string(fa) +
      " Dialogic File Handle=7 Bytes 9, FileSize 69, 3 Prompts, 32 Kbps, Hdr=8000 Hz\n";
  EXPECT_EQ(registry_.Dump(), expected);

  registry_.ReleaseAll();
  EXPECT_EQ(registry_.size(), 0u);
  EXPECT_EQ(registry_.Dump(), "");
  EXPECT_EQ(boardClosed, std::vector<int>{7});
  EXPECT_EQ(::fcntl(fa, F_GETFD), -1);
  EXPECT_EQ(::fcntl(fb, F_GETFD), -1);
  // The identifiers are free again.
  EXPECT_EQ(registry_.Declare('A', a.string()), 0);
  registry_.ReleaseAll();
  EXPECT_EQ(boardClosed, (std::vector<int>{7, 7}));
}

}  // namespace

namespace {

std::string g_log;

TEST(PromptFilesProcess, SettingsHandlerDeclaresIntoTheProcessRegistry) {
  testing_support::TempDir dir;
  const auto path = WritePromptFile(dir.path(), 'D', 8000, 2).string();
  qrvlx::IpfSettingsHandler("IPFD", path.c_str());
  qrvlx::IpfSettingsHandler("IPFAB", path.c_str());  // not a prompt-file key
  ASSERT_NE(qrvlx::IpfFind('D'), nullptr);
  EXPECT_EQ(qrvlx::IpfFind('D')->voxType, 1);
  EXPECT_EQ(qrvlx::PromptFiles().size(), 1u);

  g_log.clear();
  auto previous = qrvlx::SetPhraseLogSink([](const std::string& text) { g_log += text; });
  qrvlx::IpfDumpToLog();
  qrvlx::SetPhraseLogSink(previous);
  EXPECT_EQ(g_log, qrvlx::IpfDump());
  EXPECT_TRUE(g_log.starts_with("IPFD=" + path + "\nWindows File Handle=")) << g_log;
  qrvlx::IpfReleaseAll();
  EXPECT_EQ(qrvlx::IpfFind('D'), nullptr);
}

}  // namespace

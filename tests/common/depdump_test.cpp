// The dependency dump of real files: this test program, a copy whose needed
// library cannot be found, a text file and a missing file.
#include "common/depdump.h"

#include <gtest/gtest.h>

#include "platform/ui/prompter.h"
#include "tests/common/log_fixture.h"

using namespace log_test;

class DependencyDump : public testing::Test {
 protected:
  void SetUp() override { StartLog(); }
  void TearDown() override {
    LogExit();
    ResetSettings();
  }
  // The log's lines after the header, without their prefixes.
  std::vector<std::string> Written() {
    std::vector<std::string> texts;
    for (const std::string& line : Lines(ReadFile(LogPath()))) {
      if (line.size() >= 19 && Like(line, kTime + "##/##*")) texts.push_back(line.substr(19));
    }
    texts.erase(texts.begin());  // "Log file created at ..."
    return texts;
  }
  testing_support::TempRoot root_;
};

TEST_F(DependencyDump, ProgramAndItsLibraries) {
  std::string self = OwnModulePath();
  ASSERT_EQ(self, std::filesystem::read_symlink("/proc/self/exe").string());
  EXPECT_EQ(DumpDependencies(self.c_str(), false, false, true, true), kDepNoError);
  std::vector<std::string> lines = Written();
  ASSERT_GE(lines.size(), 2u);
  // The program is walked first, so it is the last in the list.
  std::string name = std::filesystem::path(self).filename().string();
  char head[64];
  std::snprintf(head, sizeof head, "%-14s", name.c_str());
  EXPECT_TRUE(Like(lines.back(), std::string(head) + "##/##/#### ##:##:##  (" + self + ")")) << lines.back();
  bool libc = false;
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find("Not found"), std::string::npos) << line;
    if (Like(line, "libc.so.6     ##/##/#### ##:##:##  (/*libc.so.6)")) libc = true;
  }
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  EXPECT_TRUE(libc) << all;
}

TEST_F(DependencyDump, MissingLibraryIsListedUnderItsModule) {
  // A copy of this program that needs "libQ.so.6" in place of "libc.so.6".
  std::string image = ReadFile(OwnModulePath());
  const std::string needle("libc.so.6\0", 10);
  const std::string patched("libQ.so.6\0", 10);
  for (std::size_t at = image.find(needle); at != std::string::npos; at = image.find(needle, at + 1)) {
    image.replace(at, needle.size(), patched);
  }
  auto copy = root_.path() / "patched";
  WriteFile(copy, image);
  EXPECT_EQ(DumpDependencies(copy.c_str(), true, false, false, false), kDepNoError);
  std::vector<std::string> lines = Written();
  std::size_t at = 0;
  while (at < lines.size() && !lines[at].starts_with("patched")) ++at;
  ASSERT_LT(at + 1, lines.size());
  EXPECT_EQ(lines[at], "patched       ");
  EXPECT_EQ(lines[at + 1], "  Not found: libQ.so.6");
}

TEST_F(DependencyDump, FilesThatCannotBeWalked) {
  auto text = root_.path() / "notes.txt";
  WriteFile(text, "MZ is not enough\n");
  auto missing = root_.path() / "missing.so";
  struct Case {
    std::filesystem::path path;
    int result;
    std::string text;
  } cases[] = {{text, kDepNotElf, "Not an ELF file"}, {missing, kDepFileNotFound, "File not found"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::size_t before = Written().size();
    EXPECT_EQ(DumpDependencies(c.path.c_str(), false, false, true, true), c.result);
    std::vector<std::string> lines = Written();
    ASSERT_EQ(lines.size(), before + 1);  // the error line and an empty list
    EXPECT_EQ(lines.back(), "Error: " + c.path.string() + " " + c.text);
  }
  EXPECT_STREQ(DependencyResultText(7), "<Error ?}");
}

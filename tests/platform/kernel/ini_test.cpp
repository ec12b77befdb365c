// Private-profile files: look-ups, enumeration, buffer limits and changes.
#include "platform/kernel/ini.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "platform/kernel/root.h"
#include "tests/support/test_main.h"

using namespace platform;

namespace {

std::vector<std::string> SplitList(const char* buffer, DWORD length) {
  std::vector<std::string> items;
  for (DWORD i = 0; i < length;) {
    std::string item(buffer + i);
    items.push_back(item);
    i += static_cast<DWORD>(item.size()) + 1;
  }
  return items;
}

std::string Value(const char* section, const char* key, const char* file = "test.ini") {
  char buffer[256];
  GetPrivateProfileString(section, key, "<default>", buffer, sizeof buffer, file);
  return buffer;
}

// The test file: comments, repeated keys and sections, quotes, CR LF and LF.
constexpr const char* kTestIni =
    "; comment line\r\n"
    "[Control]\r\n"
    "  LogDir =  /var/log/qrvlx  \r\n"
    "ErrorPopup=no\r\n"
    "errorpopup=yes\r\n"
    "Quoted=\" padded \"\r\n"
    "Empty=\r\n"
    "ErrorPopup=second\r\n"
    "\r\n"
    "[control]\r\n"
    "LogDir=lower-case section\r\n"
    "[Voice]\n"
    "SVStep=4\n";

}  // namespace

class Profile : public testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(WindowsDirectory() / "test.ini", std::ios::binary) << kTestIni;
  }
  testing_support::TempRoot root_;
};

TEST_F(Profile, ValuesAreTrimmedAndMatchedExactly) {
  struct Case {
    const char* section;
    const char* key;
    std::string value;
  } cases[] = {
      {"Control", "LogDir", "/var/log/qrvlx"},
      {"Control", "ErrorPopup", "no"},  // first of repeated keys
      {"Control", "errorpopup", "yes"},
      {"Control", "ERRORPOPUP", "<default>"},
      {"Control", "Quoted", " padded "},
      {"Control", "Empty", ""},
      {"control", "LogDir", "lower-case section"},
      {"CONTROL", "LogDir", "<default>"},
      {"Voice", "SVStep", "4"},
      {"Missing", "SVStep", "<default>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(Value(c.section, c.key), c.value);
  }
  EXPECT_EQ(Value("Control", "LogDir", "missing.ini"), "<default>");
  EXPECT_EQ(GetPrivateProfileInt("Voice", "SVStep", 9, "test.ini"), 4u);
  EXPECT_EQ(GetPrivateProfileInt("Voice", "Nope", 9, "test.ini"), 9u);
  // The file name is found without regard to case.
  EXPECT_EQ(Value("Voice", "SVStep", "TEST.INI"), "4");
}

TEST_F(Profile, EnumerationInFileOrderAndBufferLimits) {
  char buffer[4096];
  DWORD n = GetPrivateProfileString("Control", nullptr, "", buffer, sizeof buffer, "test.ini");
  // Every key line as it stands, identical keys included.
  EXPECT_EQ(SplitList(buffer, n),
            (std::vector<std::string>{"LogDir", "ErrorPopup", "errorpopup", "Quoted", "Empty", "ErrorPopup"}));
  n = GetPrivateProfileString(nullptr, nullptr, "", buffer, sizeof buffer, "test.ini");
  EXPECT_EQ(SplitList(buffer, n), (std::vector<std::string>{"Control", "control", "Voice"}));
  n = GetPrivateProfileString("Missing", nullptr, "", buffer, sizeof buffer, "test.ini");
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(buffer[1], '\0');

  // A value longer than the buffer: size-1 characters.
  char small[6];
  EXPECT_EQ(GetPrivateProfileString("Control", "LogDir", "", small, sizeof small, "test.ini"), 5u);
  EXPECT_STREQ(small, "/var/");
  // A list longer than the buffer: size-2, ending in two NULs.
  char list[10];
  EXPECT_EQ(GetPrivateProfileString("Control", nullptr, "", list, sizeof list, "test.ini"), 8u);
  EXPECT_EQ(list[8], '\0');
  EXPECT_EQ(list[9], '\0');
  EXPECT_STREQ(list, "LogDir");

  n = GetPrivateProfileSection("Voice", buffer, sizeof buffer, "test.ini");
  EXPECT_EQ(SplitList(buffer, n), (std::vector<std::string>{"SVStep=4"}));
  n = GetPrivateProfileSection("Control", buffer, sizeof buffer, "test.ini");
  EXPECT_EQ(SplitList(buffer, n),
            (std::vector<std::string>{"LogDir=/var/log/qrvlx", "ErrorPopup=no", "errorpopup=yes", "Quoted= padded ",
                                      "Empty=", "ErrorPopup=second"}));
  // No section name: no section, an empty list.
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(GetPrivateProfileSection(nullptr, buffer, sizeof buffer, "test.ini"), 0u);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(buffer[1], '\0');
}

// Lists that fill the buffer up to its last bytes: the result always ends in two NULs
// inside the buffer, nothing is written past it.
TEST_F(Profile, ListsNeverPassTheBuffer) {
  constexpr DWORD kSize = 16;
  struct Case {
    std::string keys;  // the lines of [S]
    DWORD length;
    std::vector<std::string> items;
  } cases[] = {
      {"abcdefghijklmn=1\n", 15, {"abcdefghijklmn"}},            // fits exactly: 15 bytes and the final NUL
      {"abcdefghijklmn=1\nx=2\n", 14, {"abcdefghijklmn"}},      // first key up to size - 1, one more follows
      {"abcdefghijklm=1\nxy=2\n", 14, {"abcdefghijklm"}},       // the second key does not fit at all
      {"abcdef=1\nghijklmnop=2\n", 14, {"abcdef", "ghijklm"}},  // the second key cut
      {"a=1\nb=2\nc=3\n", 6, {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    std::ofstream(WindowsDirectory() / "list.ini", std::ios::binary) << "[S]\n" << c.keys;
    // Guard bytes after the buffer show any write past it.
    std::vector<char> memory(kSize + 8, '#');
    const DWORD n = GetPrivateProfileString("S", nullptr, "", memory.data(), kSize, "list.ini");
    EXPECT_EQ(std::string(memory.begin() + kSize, memory.end()), std::string(8, '#'));
    ASSERT_EQ(n, c.length);
    // Two NULs end the list inside the buffer: the last item's and the list's, or a
    // cut list's two.
    EXPECT_EQ(memory[n], '\0');
    EXPECT_TRUE(memory[n - 1] == '\0' || (n + 1 < kSize && memory[n + 1] == '\0'));
    EXPECT_EQ(SplitList(memory.data(), n), c.items);
  }
}

// A parsed file is kept only while it is unchanged: a rewrite in place with the same
// size, a rewrite through a new file and a removal are all seen at the next look-up.
TEST_F(Profile, ChangesAreSeenAtTheNextLookUp) {
  const auto path = WindowsDirectory() / "change.ini";
  std::ofstream(path, std::ios::binary) << "[S]\nK=1\n";
  EXPECT_EQ(Value("S", "K", "change.ini"), "1");
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "[S]\nK=2\n";
  EXPECT_EQ(Value("S", "K", "change.ini"), "2");
  EXPECT_TRUE(WritePrivateProfileString("S", "K", "3", "change.ini"));
  EXPECT_EQ(Value("S", "K", "change.ini"), "3");
  std::filesystem::remove(path);
  EXPECT_EQ(Value("S", "K", "change.ini"), "<default>");
}

TEST_F(Profile, WritingAndDeleting) {
  EXPECT_TRUE(WritePrivateProfileString("Voice", "SVStep", "7", "test.ini"));
  EXPECT_TRUE(WritePrivateProfileString("Voice", "RWSecs", "12", "test.ini"));
  EXPECT_TRUE(WritePrivateProfileString("Control", "Quoted", nullptr, "test.ini"));
  EXPECT_TRUE(WritePrivateProfileString("New", "Key", "value", "test.ini"));
  EXPECT_TRUE(WritePrivateProfileString("control", nullptr, nullptr, "test.ini"));
  EXPECT_EQ(Value("Voice", "SVStep"), "7");
  EXPECT_EQ(Value("Voice", "RWSecs"), "12");
  EXPECT_EQ(Value("Control", "Quoted"), "<default>");
  EXPECT_EQ(Value("Control", "LogDir"), "/var/log/qrvlx");
  EXPECT_EQ(Value("New", "Key"), "value");
  EXPECT_EQ(Value("control", "LogDir"), "<default>");
  // A new file in the Windows directory.
  EXPECT_TRUE(WritePrivateProfileString("S", "K", "V", "fresh.ini"));
  EXPECT_EQ(Value("S", "K", "fresh.ini"), "V");
  EXPECT_TRUE(std::filesystem::exists(WindowsDirectory() / "fresh.ini"));
}

// Text held in memory reads exactly as the same text in a file (buffers and all),
// takes changes, and never reaches the disk; once it goes, the name is the file's again.
TEST_F(Profile, TextInMemoryReadsLikeTheFile) {
  {
    ProfileInMemory memory("memory.ini", kTestIni);
    struct Case {
      const char* section;
      const char* key;
      DWORD size;
    } cases[] = {
        {nullptr, nullptr, 4096}, {"Control", nullptr, 4096}, {"Control", nullptr, 10},
        {"Control", "LogDir", 6}, {"Control", "ErrorPopup", 256}, {"Control", "Quoted", 256},
        {"Missing", "K", 256},    {"Voice", "SVStep", 3},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.section ? c.section : "(sections)") + "/" + (c.key ? c.key : "(keys)"));
      char from_file[4096];
      char from_memory[4096];
      std::memset(from_file, '#', sizeof from_file);
      std::memset(from_memory, '#', sizeof from_memory);
      EXPECT_EQ(GetPrivateProfileString(c.section, c.key, "<default>", from_memory, c.size, "memory.ini"),
                GetPrivateProfileString(c.section, c.key, "<default>", from_file, c.size, "test.ini"));
      EXPECT_EQ(std::string(from_memory, c.size), std::string(from_file, c.size));
    }
    char from_file[256];
    char from_memory[256];
    const DWORD n = GetPrivateProfileSection("Control", from_file, sizeof from_file, "test.ini");
    ASSERT_EQ(GetPrivateProfileSection("Control", from_memory, sizeof from_memory, "memory.ini"), n);
    EXPECT_EQ(std::string(from_memory, n), std::string(from_file, n));
    EXPECT_EQ(GetPrivateProfileInt("Voice", "SVStep", 9, "memory.ini"), 4u);

    EXPECT_TRUE(WritePrivateProfileString("Voice", "SVStep", "7", "memory.ini"));
    EXPECT_TRUE(WritePrivateProfileString("control", nullptr, nullptr, "memory.ini"));
    EXPECT_EQ(Value("Voice", "SVStep", "memory.ini"), "7");
    EXPECT_EQ(Value("control", "LogDir", "memory.ini"), "<default>");
    EXPECT_FALSE(std::filesystem::exists(WindowsDirectory() / "memory.ini"));
    EXPECT_EQ(Value("Voice", "SVStep"), "4");
  }
  EXPECT_EQ(Value("Voice", "SVStep", "memory.ini"), "<default>");
}

// The audio destination's log writer: line layout, the shared buffer, roll-over, the
// settings, and several writers (threads and processes) on one file.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/mutex.h"
#include "platform/kernel/root.h"
#include "platform/kernel/shared_memory.h"
#include "platform/ui/prompter.h"
#include "tests/support/test_main.h"
#include "ttsdest/log/log_file.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempRoot;
using ttsdest::CLogFile;

// Read in binary so each "\r\n" reaches the checks unchanged.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Splits on "\r\n" only: text after the last pair is dropped and a bare "\n" does not end a line,
// so counts show only lines the writer ended with CR LF.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// The text after a line's "hh:mm:ss.cc " time, or nullopt when the line has none.
std::optional<std::string> AfterTime(const std::string& line) {
  // 'd' stands for any digit and every other character must match exactly, e.g. "12:34:56.78 X"
  // gives "X"; a line shorter than these 12 characters gives nullopt.
  const std::string shape = "dd:dd:dd.dd ";
  if (line.size() < shape.size()) return std::nullopt;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    const bool digit = line[i] >= '0' && line[i] <= '9';
    if (shape[i] == 'd' ? !digit : line[i] != shape[i]) return std::nullopt;
  }
  return line.substr(shape.size());
}

// A machine root of its own with the settings given, the log in its "logs" folder.
class LogTest : public ::testing::Test {
 protected:
  // Writes qrvlx.ini in the Windows directory with LogDir pointing into this test's root, control
  // lines under [Control] and hacks under [CompatibilityHacks].
  void Settings(const std::string& control, const std::string& hacks = "") {
    fs::create_directories(root_.path() / "logs");
    std::ofstream(platform::WindowsDirectory() / "qrvlx.ini")
        << "[Control]\nLogDir=" << (root_.path() / "logs").string() << "\n"
        << control << "\n[CompatibilityHacks]\n" << hacks << "\n";
  }
  fs::path Log(const char* name = "qrvlx.log") const { return root_.path() / "logs" / name; }

  TempRoot root_;
  // The scripted prompter, installed for the test's lifetime by scoped_, records the messages the
  // writer shows so tests can read them from Shown().
  std::shared_ptr<platform::ui::ScriptedPrompter> prompter_ = std::make_shared<platform::ui::ScriptedPrompter>();
  platform::ui::ScopedPrompter scoped_{prompter_};
};

TEST_F(LogTest, EachLineHasTheTimeAndTagAndEndsInCrLf) {
  // Buffering off, so each line reaches the file as it is written.
  Settings("LogBuffer=NO");
  {
    CLogFile log;
    ASSERT_TRUE(log.IsOpen());
    log.SetTag(" TTSDEST Main 123 dxxxB1C1");
    // One call with two "\n" gives two lines; a call without "\n" is held and joined with the next
    // call's text into one line.
    log.WriteError("first line\nsecond %d\n", 2);
    log.WriteError("no feed yet, ");
    log.WriteError("now\n");
    // At the default level 0 a trace is dropped, leaving three lines.
    log.WriteTrace("not at level 0\n");
  }
  const auto lines = Lines(ReadFile(Log()));
  ASSERT_EQ(lines.size(), 3u) << ReadFile(Log());
  const char* texts[] = {"first line", "second 2", "no feed yet, now"};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    // The tag follows the time directly, then one space and the text.
    EXPECT_EQ(AfterTime(lines[i]), std::string(" TTSDEST Main 123 dxxxB1C1 ") + texts[i]);
  }
  EXPECT_TRUE(prompter_->Shown().empty());
}

TEST_F(LogTest, LevelsGateInformationAndTraces) {
  Settings("LogBuffer=NO");
  struct Case {
    int level;
    int lines;
  };
  // Each level adds one kind: 0 writes the error only, 1 adds the information line, 2 adds the
  // trace.
  for (const Case c : {Case{0, 1}, Case{1, 2}, Case{2, 3}}) {
    SCOPED_TRACE(c.level);
    // The file is removed so each pass counts only its own lines.
    fs::remove(Log());
    {
      CLogFile log;
      EXPECT_EQ(log.SetLevel(c.level), 0);
      log.WriteError("e\n");
      log.WriteInfo("i\n");
      log.WriteTrace("t\n");
    }
    EXPECT_EQ(Lines(ReadFile(Log())).size(), static_cast<std::size_t>(c.lines));
  }
}

TEST_F(LogTest, LogForceWritesTraces) {
  // LogForce lets the trace through at the default level 0.
  Settings("LogBuffer=NO\nLogForce=yes");
  {
    CLogFile log;
    log.WriteTrace("traced\n");
  }
  EXPECT_NE(ReadFile(Log()).find("traced\r\n"), std::string::npos);
}

TEST_F(LogTest, BufferedLinesReachTheFileWhenTheLastWriterCloses) {
  // Empty control settings leave buffering on.
  Settings("");
  // Two writers in one process share the one buffer.
  auto first = std::make_unique<CLogFile>();
  auto second = std::make_unique<CLogFile>();
  first->WriteError("from the first\n");
  second->WriteError("from the second\n");
  EXPECT_FALSE(fs::exists(Log())) << "a buffered line was written at once";
  first.reset();
  // Closing one object writes the machine's whole buffer.
  const std::string text = ReadFile(Log());
  EXPECT_NE(text.find("from the first\r\n"), std::string::npos);
  EXPECT_NE(text.find("from the second\r\n"), std::string::npos);
  second.reset();
  // The second close adds nothing more, the first having written the whole buffer.
  EXPECT_EQ(Lines(ReadFile(Log())).size(), 2u);
}

TEST_F(LogTest, AFullSharedBufferIsWrittenBeforeTheNextLine) {
  Settings("");
  CLogFile log;
  const std::string text(900, 'x');
  int written = 0;
  // Writes until the first line that does not fit forces the buffer out; the cap of 100 ends the
  // loop if the file never appears.
  while (!fs::exists(Log())) {
    log.WriteError("%d %s\n", written, text.c_str());
    ++written;
    ASSERT_LT(written, 100);
  }
  // 32768 characters hold a few dozen of these lines; the one that did not fit stays
  // buffered.
  EXPECT_GT(written, 30);
  // The line that forced the write stays buffered, so the file holds one line fewer than were
  // written.
  EXPECT_EQ(Lines(ReadFile(Log())).size(), static_cast<std::size_t>(written - 1));
}

TEST_F(LogTest, ABufferLargerThanTheFileLimitOpensNothing) {
  // MaxLogFileSize=20000 is below the shared buffer's size, so the writer does not open and
  // reports why through the prompter.
  Settings("MaxLogFileSize=20000");
  {
    CLogFile log;
    EXPECT_FALSE(log.IsOpen());
    log.WriteError("lost\n");
  }
  EXPECT_FALSE(fs::exists(Log()));
  const auto shown = prompter_->Shown();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown[0].title, "Log file error");
  EXPECT_NE(shown[0].Text().find("CLogFile::Buffer size is larger than the log file size."), std::string::npos);
}

TEST_F(LogTest, AFullFileMovesToTheSecondName) {
  // Unbuffered with a 2000-byte limit; 40 lines of roughly 55 bytes with time and CR LF exceed it
  // once, so there is exactly one roll-over.
  Settings("LogBuffer=NO\nMaxLogFileSize=2000");
  // A stale second file that the roll-over must replace.
  std::ofstream(Log("qrvlxold.log")) << "an older second file";
  {
    CLogFile log;
    for (int i = 0; i < 40; ++i) log.WriteError("line %02d of about fifty characters........\n", i);
  }
  const std::string second = ReadFile(Log("qrvlxold.log"));
  const std::string current = ReadFile(Log());
  EXPECT_EQ(second.find("an older"), std::string::npos);
  EXPECT_LE(second.size(), 2000u);
  EXPECT_LE(current.size(), 2000u);
  EXPECT_NE(current.find("line 39"), std::string::npos);
  // One roll-over: every line is in one of the two files.
  EXPECT_EQ(Lines(second).size() + Lines(current).size(), 40u);
  EXPECT_NE(second.find("line 00"), std::string::npos);
}

TEST_F(LogTest, SettingsChooseFileAndAppending) {
  struct Case {
    const char* name;
    std::string control, hacks;
    const char* file;
    bool keeps_old;
  };
  const Case cases[] = {
      {"default", "LogBuffer=NO", "", "qrvlx.log", true},
      {"alternate file", "LogBuffer=NO", "AlternateLogFile=yes", "qrvlx2.log", true},
      {"no appending", "LogBuffer=NO\nLogFileAppend=NO", "", "qrvlx.log", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempRoot root;  // a new machine: the first log user is this one
    fs::create_directories(root.path() / "logs");
    std::ofstream(platform::WindowsDirectory() / "qrvlx.ini")
        << "[Control]\nLogDir=" << (root.path() / "logs").string() << "\n"
        << c.control << "\n[CompatibilityHacks]\n" << c.hacks << "\n";
    const fs::path file = root.path() / "logs" / c.file;
    // "old" is seeded into the file the settings choose: appending keeps it, while
    // LogFileAppend=NO starts the file afresh.
    std::ofstream(file) << "old\r\n";
    {
      CLogFile log;
      log.WriteError("new\n");
    }
    const std::string text = ReadFile(file);
    EXPECT_EQ(text.find("old") != std::string::npos, c.keeps_old);
    EXPECT_NE(text.find("new"), std::string::npos);
  }
}

TEST_F(LogTest, AnUnwritableFolderIsReportedAndNothingBreaks) {
  // A folder under /proc cannot be created, so every write to the log fails.
  std::ofstream(platform::WindowsDirectory() / "qrvlx.ini") << "[Control]\nLogDir=/proc/no-such-folder\nLogBuffer=NO\n";
  {
    CLogFile log;
    // IsOpen is true even though the folder is unusable; the failure shows only when lines are
    // written.
    ASSERT_TRUE(log.IsOpen());
    log.WriteError("cannot land\n");
    log.WriteError("nor this\n");
  }
  const auto shown = prompter_->Shown();
  ASSERT_EQ(shown.size(), 2u);  // one per line: its text is not tried once its prefix failed
  EXPECT_NE(shown[0].Text().find("CLogFile::WriteToFile - Cannot open log file"), std::string::npos);
  // The message names the full path that was tried.
  EXPECT_NE(shown[0].Text().find("Log file path \"/proc/no-such-folder/qrvlx.log\""), std::string::npos);
}

TEST_F(LogTest, ASharedBufferClaimingMoreThanItsSizeIsReadAsFull) {
  Settings("");
  // Another writer left a buffer whose length field says more than it holds.
  auto block = platform::SharedMemory::Create(ttsdest::kOutputBufferName, 4 * ttsdest::kSharedBufferSize + 8);
  // The block is created under the writer's name before the writer exists, so CLogFile attaches to
  // this damaged one.
  ASSERT_TRUE(block.has_value());
  auto* header = static_cast<std::uint32_t*>(block->data());
  header[1] = ttsdest::kSharedBufferSize;
  header[0] = 10 * ttsdest::kSharedBufferSize;
  {
    CLogFile log;
    log.WriteError("after the damage\n");
  }
  const std::string text = ReadFile(Log());
  // The damaged content is written at most as one full buffer, so the file stays within a buffer
  // plus 200 characters for the new line.
  EXPECT_LE(text.size(), ttsdest::kSharedBufferSize + 200);
  EXPECT_NE(text.find("after the damage\r\n"), std::string::npos);
}

// ---- several processes ----

int WriteLines(const std::vector<std::string>& args) {
  // Each child tags its lines with its argument, A or B, and writes 400 lines.
  CLogFile log;
  log.SetTag(args[0].c_str());
  for (int i = 0; i < 400; ++i) log.WriteError("line %d\n", i);
  return 0;
}

int HoldMutexesAndDie(const std::vector<std::string>&) {
  // Takes both of the writer's named mutexes, prints "held", then waits in pause() until killed,
  // so neither mutex is ever released.
  auto main_mutex = platform::CreateMutex(ttsdest::kMainMutexName, false);
  auto file_mutex = platform::CreateMutex(ttsdest::kFileMutexName, false);
  if (!main_mutex || !file_mutex) return 1;
  main_mutex->Wait(platform::INFINITE);
  file_mutex->Wait(platform::INFINITE);
  std::cout << "held" << std::endl;
  pause();
  return 0;
}

const bool registered = testing_support::RegisterChild("write_lines", WriteLines) &&
                        testing_support::RegisterChild("hold_mutexes", HoldMutexesAndDie);

TEST_F(LogTest, TwoWritingProcessesLoseNoLine) {
  ASSERT_TRUE(registered);
  // Both buffering modes must keep every line when two processes write at once.
  for (const char* buffering : {"LogBuffer=YES", "LogBuffer=NO"}) {
    SCOPED_TRACE(buffering);
    fs::remove(Log());
    Settings(buffering);
    const pid_t a = testing_support::SpawnChild("write_lines", {"A"});
    const pid_t b = testing_support::SpawnChild("write_lines", {"B"});
    ASSERT_EQ(testing_support::WaitChild(a), 0);
    ASSERT_EQ(testing_support::WaitChild(b), 0);
    int from_a = 0, from_b = 0;
    for (const std::string& line : Lines(ReadFile(Log()))) {
      const auto text = AfterTime(line);
      ASSERT_TRUE(text.has_value()) << line;
      // The text is the tag then " line ": character 0 is A or B, and the next six are " line ".
      ASSERT_EQ(text->substr(1, 6), " line ") << line;
      ((*text)[0] == 'A' ? from_a : from_b)++;
    }
    EXPECT_EQ(from_a, 400);
    EXPECT_EQ(from_b, 400);
  }
}

TEST_F(LogTest, AWriterKilledHoldingTheMutexesDoesNotStopTheOthers) {
  Settings("LogBuffer=NO");
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t holder = [&] {
    // The child's "held" reaches the test through the pipe on its standard output.
    const int saved = dup(1);
    // fd 1 points at the pipe only while spawning, so the child inherits it; it is then restored,
    // and the parent closes its write end so only the child holds it.
    dup2(out[1], 1);
    const pid_t pid = testing_support::SpawnChild("hold_mutexes");
    dup2(saved, 1);
    close(saved);
    close(out[1]);
    return pid;
  }();
  char word[8] = {};
  // Blocks until the child has printed, which happens only after it took both mutexes.
  ASSERT_GT(read(out[0], word, 4), 0);
  close(out[0]);
  // SIGKILL leaves both mutexes held by a dead process.
  kill(holder, SIGKILL);
  testing_support::WaitChild(holder);
  {
    // A new writer must still get the mutexes and write its line.
    CLogFile log;
    log.WriteError("still written\n");
  }
  EXPECT_NE(ReadFile(Log()).find("still written\r\n"), std::string::npos);
}

}  // namespace

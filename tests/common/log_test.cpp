// The log file byte for byte: headers, prefixes, CR LF, "^Z", the 511-character
// cut, letters and lines, roll-over and saving under another name.
#include "common/log.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <latch>
#include <thread>

#include "platform/kernel/last_error.h"
#include "platform/kernel/mutex.h"
#include "platform/kernel/system_calls.h"
#include "platform/ui/prompter.h"
#include "tests/common/log_fixture.h"

using namespace log_test;

class LogFile : public testing::Test {
 protected:
  void SetUp() override { platform::ui::SetPrompter(prompter_); }
  void TearDown() override {
    LogDisable();
    LogExit();
    platform::ui::SetPrompter(nullptr);
    ResetSettings();
  }
  testing_support::TempRoot root_;
  std::shared_ptr<platform::ui::ScriptedPrompter> prompter_ =
      std::make_shared<platform::ui::ScriptedPrompter>();
};

TEST_F(LogFile, NewFileHeaderAndLineFormat) {
  WriteFile(LogPath(), "earlier run\r\n");
  StartLog();
  LogSetID(0);
  LogSetLine(0);
  LogPrintf("one\ntwo\n");
  LogPuts("a\x1a" "b\rc");
  std::string partial = ReadFile(LogPath());
  LogPuts("\n");
  bool was_on = LogTimeStamps(false);
  EXPECT_TRUE(was_on);
  LogPuts("bare\n");
  LogTimeStamps(true);
  LogExit();

  std::string text = ReadFile(LogPath());
  // "^Z" is flushed at once and the line goes on; what follows waits for the line end.
  EXPECT_TRUE(partial.ends_with("a^Z")) << partial;
  std::vector<std::string> lines = Lines(text);
  ASSERT_EQ(lines.size(), 8u) << text;
  EXPECT_EQ(lines[0], "earlier run");  // appended: LogFileAppend is Yes by default
  EXPECT_EQ(lines[1], "LogVersion: QR 01");
  EXPECT_EQ(lines[2], "HHMMSS.t Th/Ps Xnn Text (Th=Thread, Ps=Process, X=ControlType, nn=PhoneLine)");
  // No letter and no line: five blanks between the numbers and the text.
  EXPECT_TRUE(Like(lines[3], kTime + kPlain + "Log file created at ??? ??? ?# ##:##:## ####")) << lines[3];
  EXPECT_TRUE(Like(lines[4], kTime + kPlain + "one")) << lines[4];
  EXPECT_TRUE(Like(lines[5], kTime + kPlain + "two")) << lines[5];
  EXPECT_TRUE(Like(lines[6], kTime + kPlain + "a^Zb\rc")) << lines[6];
  EXPECT_EQ(lines[7], "bare");
  EXPECT_TRUE(text.ends_with("bare\r\n"));
  EXPECT_EQ(text.find("\n\n"), std::string::npos);
}

TEST_F(LogFile, ThreadPartLetterLineAndCut) {
  StartLog();
  struct Case {
    unsigned char letter;
    unsigned line;
    std::string shown;  // letter and line as they appear
  } cases[] = {{'V', 2, "V02"}, {'V', 99, "V99"}, {'V', 150, "V99"}, {'V', 0, "V  "}, {0, 7, " 07"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    LogSetID(c.letter);
    LogSetLine(c.line);
    LogPrintf("case %s\n", c.shown.c_str());
    char prefix[32];
    std::size_t n = LogLinePrefix(prefix);
    EXPECT_EQ(n, 9u);
    EXPECT_TRUE(Like(prefix, "##/## " + c.shown)) << prefix;
    std::string last = Lines(ReadFile(LogPath())).back();
    EXPECT_TRUE(Like(last, kTime + "##/## " + c.shown + " case " + c.shown)) << last;
  }
  // The letter and line belong to the thread that set them.
  std::thread([] {
    LogPrintf("other thread\n");
  }).join();
  EXPECT_TRUE(Like(Lines(ReadFile(LogPath())).back(), kTime + kPlain + "other thread"));

  LogSetID(0);
  LogSetLine(0);
  std::string long_text(600, 'x');
  LogPrintf("%s\n", long_text.c_str());  // the line end is cut off with the rest
  LogPuts("\n");
  std::vector<std::string> lines = Lines(ReadFile(LogPath()));
  EXPECT_TRUE(Like(lines.back(), kTime + kPlain + std::string(511, 'x')));
  EXPECT_GE(GetThreadID(), 0);
  EXPECT_GE(GetProcessID(), 0);
}

TEST_F(LogFile, RollOverEndsOldFileWithTheFirstBufferedLine) {
  WriteFile(SecondPath(), "an older roll-over\r\n");
  StartLog("MaxLogFileSize=1000\r\n");  // below the floor: 4096
  std::string filler(80, '-');
  int written = 0;
  while (!ReadFile(SecondPath()).starts_with("LogVersion") && written < 200) {
    LogPrintf("line %03d %s\n", written++, filler.c_str());
  }
  ASSERT_LT(written, 200);
  LogPrintf("after roll-over\n");
  LogPuts("partial");
  std::string first_file = ReadFile(SecondPath());
  std::vector<std::string> old_lines = Lines(first_file);
  std::size_t last = old_lines.back().size() + 2;
  std::size_t before_last = old_lines[old_lines.size() - 2].size() + 2;
  // The old file was past the limit when its last line came, and not before that.
  EXPECT_GT(first_file.size() - last, 4096u);
  EXPECT_LE(first_file.size() - last - before_last, 4096u);
  EXPECT_TRUE(old_lines.back().ends_with(filler));
  EXPECT_EQ(first_file.find("an older roll-over"), std::string::npos);

  std::vector<std::string> new_lines = Lines(ReadFile(LogPath()));
  ASSERT_EQ(new_lines.size(), 1u);  // no header lines, the partial line not yet written
  EXPECT_TRUE(Like(new_lines[0], kTime + kPlain + "after roll-over"));
  EXPECT_TRUE(prompter_->Shown().empty());
}

TEST_F(LogFile, SaveAsWithAndWithoutOverwrite) {
  StartLog();
  auto target = root_.path() / "saved.log";
  WriteFile(target, "keep me");

  // A partial line ends the old file; its rest begins the new one.
  LogPrintf("complete\n");
  LogPuts("begun");
  EXPECT_TRUE(LogSaveAs(target.c_str(), true));
  std::string saved = ReadFile(target);
  EXPECT_TRUE(saved.starts_with("LogVersion: QR 01\r\n"));
  EXPECT_TRUE(Like(saved, "*complete\r\n" + kTime + kPlain + "begun")) << saved;
  EXPECT_EQ(ReadFile(LogPath()), "");
  LogPuts(" and ended\n");
  EXPECT_EQ(ReadFile(LogPath()), " and ended\r\n");

  // The target exists and may not be replaced: error 30029, writing stops.
  std::string before = ReadFile(target);
  LogPrintf("next\n");
  EXPECT_FALSE(LogSaveAs(target.c_str(), false));
  EXPECT_EQ(ReadFile(target), before);
  EXPECT_FALSE(LogIsActive());
  auto shown = prompter_->Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "QRVLX.OCX: Error 30029");
  EXPECT_EQ(shown[0].Text(),
            "Error '183 (0xb7) 'Cannot create a file when that file already exists.'' attempting to create '" +
                target.string() + "'");
  LogPrintf("not written\n");
  EXPECT_EQ(ReadFile(LogPath()).find("not written"), std::string::npos);
}

// Records, for each box, whether another thread could take the log mutex meanwhile.
class MutexProbe final : public platform::ui::Prompter {
 public:
  platform::ui::Answer Show(const platform::ui::Dialog& dialog) override {
    bool free = false;
    std::thread([&] {
      auto mutex = platform::Mutex::Open("Quorvel Log Mutex");
      free = mutex && mutex->Wait(0) != platform::WAIT_TIMEOUT;
      if (free) (void)mutex->Release();
    }).join();
    mutex_free.push_back(free);
    return platform::ui::DefaultAnswer(dialog);
  }
  std::vector<bool> mutex_free;
};

TEST_F(LogFile, ErrorBoxesWaitUntilTheLogMutexIsGivenBack) {
  auto probe = std::make_shared<MutexProbe>();
  platform::ui::SetPrompter(probe);
  StartLog();
  auto target = root_.path() / "taken.log";
  WriteFile(target, "taken");
  LogPrintf("line\n");
  EXPECT_FALSE(LogSaveAs(target.c_str(), false));
  EXPECT_EQ(probe->mutex_free, std::vector<bool>{true});
}

TEST_F(LogFile, ForceToDiskAndEmptyingAppliesToTheFirstProcess) {
  WriteFile(LogPath(), "old content\r\n");
  StartLog("LogFileAppend=No\r\nLogBuffer=No\r\n");
  LogPrintf("fresh\n");
  std::vector<std::string> lines = Lines(ReadFile(LogPath()));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "LogVersion: QR 01");
}

TEST_F(LogFile, MissingLogDirectoryGivesErrorBox30027) {
  auto missing = root_.path() / "no" / "such" / "dir";
  StartLog("LogDir=" + missing.string() + "\r\n");
  auto shown = prompter_->Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "QRVLX.OCX: Error 30027");
  EXPECT_EQ(shown[0].Text(), "Creating the log file'" + missing.string() +
                                 "/qrvlx.log' failed with error 3. Check the LogDir parameter in the "
                                 "[Control] Section of the QRVLX.INI and ensure that the path exists.");
  LogPrintf("nowhere\n");  // writing without a mutex is a no-op
  EXPECT_FALSE(std::filesystem::exists(missing));
}

// Writes as the test plans them, one letter per call: 'h' writes the first half of
// the bytes, 'e' fails with EIO; then the real call. The file layer reports a write
// that failed after part of the bytes as the part, so an error needs two 'e's: one
// to end the part, one for the retry of the rest.
std::string g_write_plan;
ssize_t PlannedWrite(int fd, const void* buffer, size_t count) {
  if (g_write_plan.empty()) return platform::RealSystemCalls().write(fd, buffer, count);
  const char step = g_write_plan.front();
  g_write_plan.erase(0, 1);
  if (step == 'h') return platform::RealSystemCalls().write(fd, buffer, count / 2);
  errno = EIO;
  return -1;
}

TEST_F(LogFile, AWriteStoppingHalfWayLeavesWholeLinesAndTheNextLineIsWritten) {
  platform::SystemCalls calls = platform::RealSystemCalls();
  calls.write = &PlannedWrite;
  struct Case {
    const char* plan;
    bool written;  // the planned lines reach the file whole
    int box;       // 0: no error box
  };
  for (const Case& c : {Case{"h", true, 0}, Case{"hee", false, 30028}, Case{"e", false, 30028}}) {
    SCOPED_TRACE(c.plan);
    std::filesystem::remove(LogPath());
    prompter_ = std::make_shared<platform::ui::ScriptedPrompter>();
    platform::ui::SetPrompter(prompter_);
    StartLog();
    LogPrintf("before\n");
    LogFlush(false);
    {
      platform::ScopedSystemCalls hook(calls);
      g_write_plan = c.plan;
      LogPrintf("planned one\nplanned two\n");
      LogFlush(false);
      g_write_plan.clear();
    }
    LogEnable();  // a failed write switched writing off in this process
    LogPrintf("after\n");
    LogFlush(false);

    const std::string text = ReadFile(LogPath());
    std::vector<std::string> lines = Lines(text);
    ASSERT_GE(lines.size(), 5u) << text;
    EXPECT_TRUE(text.ends_with("after\r\n")) << text;
    EXPECT_TRUE(Like(lines.back(), kTime + "*after")) << lines.back();
    EXPECT_TRUE(Like(lines[lines.size() - (c.written ? 4 : 2)], kTime + "*before")) << text;
    EXPECT_EQ(text.find("planned") != std::string::npos, c.written) << text;
    if (c.written) {
      EXPECT_TRUE(Like(lines[lines.size() - 3], kTime + "*planned one")) << text;
      EXPECT_TRUE(Like(lines[lines.size() - 2], kTime + "*planned two")) << text;
    }
    auto shown = prompter_->Shown();
    ASSERT_EQ(shown.size(), c.box == 0 ? 0u : 1u);
    if (c.box != 0) {
      EXPECT_EQ(shown[0].title, "QRVLX.OCX: Error " + std::to_string(c.box));
    }
    LogDisable();
    LogExit();
  }
}

TEST(SystemErrorText, FormatsAndKeepsTheLastError) {
  struct Case {
    long code;
    std::string text;
  } cases[] = {
      {0, "Success"},
      {2, "2 (0x2) 'The system cannot find the file specified.'"},
      {288, "288 (0x120) 'Attempt to release mutex not owned by caller.'"},
      {54321, "54321 (0xd431) 'Error string not found(317)'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    platform::SetLastError(platform::ERROR_ACCESS_DENIED);
    EXPECT_EQ(SystemErrorText(c.code), c.text);
    EXPECT_EQ(platform::GetLastError(), platform::ERROR_ACCESS_DENIED);
  }
  platform::SetLastError(platform::ERROR_ACCESS_DENIED);
  EXPECT_STREQ(SystemErrorText(-1), "5 (0x5) 'Access is denied.'");
}

// The 1025th thread registered at once has no number: "xx/xx ...". Runs in a
// process of its own with a root of its own, so the number tables start empty.
QRVLX_CHILD(many_threads) {
  testing_support::TempRoot root;
  StartLog();
  LogPrintf("main\n");  // the main thread holds one number
  constexpr int kOthers = 1023;
  std::latch registered(kOthers);
  std::latch finish(1);
  std::vector<std::thread> threads;
  int failures = 0;
  std::mutex failures_lock;
  for (int i = 0; i < kOthers; ++i) {
    threads.emplace_back([&] {
      if (GetThreadID() < 0) {
        std::lock_guard guard(failures_lock);
        ++failures;
      }
      registered.count_down();
      finish.wait();
    });
  }
  registered.wait();
  std::thread extra([] { LogPrintf("one too many\n"); });
  extra.join();
  finish.count_down();
  for (auto& t : threads) t.join();
  // The ended threads never gave their numbers back; a full table takes over the
  // numbers of threads that no longer exist.
  std::thread([] { LogPrintf("reclaimed\n"); }).join();
  LogPrintf("main again\n");
  std::string text = ReadFile(LogPath());
  LogExit();
  if (failures != 0) return 2;
  if (!Like(text, "*\n" + kTime + "xx/xx ... one too many\r\n*")) return 3;
  if (!Like(text, "*\n" + kTime + kPlain + "main again\r\n")) return 4;
  if (!Like(text, "*\n" + kTime + "###/##     reclaimed\r\n*") &&
      !Like(text, "*\n" + kTime + kPlain + "reclaimed\r\n*")) {
    return 5;
  }
  return 0;
}

TEST(LogNumbers, TheThread1025thGetsNoNumber) {
  EXPECT_EQ(testing_support::WaitChild(testing_support::SpawnChild("many_threads")), 0);
}

TEST_F(LogFile, SystemInformationDump) {
  StartLog();
  LogSysInfo();
  LogExit();
  std::vector<std::string> texts;
  for (const std::string& line : Lines(ReadFile(LogPath()))) {
    if (Like(line, kTime + kPlain + "*")) texts.push_back(line.substr(19));
  }
  ASSERT_GE(texts.size(), 9u);
  EXPECT_EQ(texts[1], "SysInfo:Version:");
  EXPECT_TRUE(Like(texts[2], "         Major Version 0x0000 00##"));
  EXPECT_TRUE(Like(texts[3], "         Minor Version 0x0000 00##"));
  EXPECT_TRUE(Like(texts[4], "         Build Number  0x0000 0*"));
  EXPECT_EQ(texts[5], "         Platform ID   0x0000 0002Windows NT");
  EXPECT_TRUE(Like(texts[6], "         Additional Info \"*\""));
  EXPECT_TRUE(Like(texts[7], "SysInfo:ComputerName = \"*\""));
  EXPECT_EQ(texts[8], "SysInfo:Windows Directory = \"" + platform::WindowsDirectory().string() + "\"");
  EXPECT_TRUE(Like(texts[9], "SysInfo:Windows System Directory = \"/*\""));
  EXPECT_TRUE(IsWindowsNT());
}

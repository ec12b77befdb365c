// Start-up and shut-down of the line-control module as the log file and the next
// start see them: the closing lines, the module unload, settings read afresh, a
// machine without devices, the signalling defaults of a T1 line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "common/log.h"
#include "linectl_fixture.h"
#include "platform/kernel/root.h"
#include "tests/support/test_main.h"

namespace {

using linectl_test::FarEnd;
using linectl_test::LogCapture;
using qrvlx::app::Form;

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file of the Windows directory with the given text while the object lives; the
// previous text (or no file) afterwards. The simulated boards re-read dialogic.ini.
class WindowsFile {
 public:
  WindowsFile(std::string name, const std::string& text) : path_(platform::WindowsDirectory() / std::move(name)) {
    std::filesystem::create_directories(path_.parent_path());
    if (std::filesystem::exists(path_)) previous_ = ReadFile(path_);
    Write(text);
  }
  ~WindowsFile() {
    if (previous_) {
      std::ofstream(path_, std::ios::binary | std::ios::trunc) << *previous_;
    } else {
      std::filesystem::remove(path_);
    }
    ReloadBoards();
  }
  WindowsFile(const WindowsFile&) = delete;
  WindowsFile& operator=(const WindowsFile&) = delete;

  void Write(const std::string& text) {
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << text;
    ReloadBoards();
  }

 private:
  void ReloadBoards() {
    if (path_.filename() == "dialogic.ini") FarEnd("RESET");
  }
  std::filesystem::path path_;
  std::optional<std::string> previous_;
};

// True when the texts appear in `log` in this order.
::testing::AssertionResult InOrder(const std::string& log, const std::vector<std::string>& texts) {
  std::size_t at = 0;
  for (const std::string& text : texts) {
    at = log.find(text, at);
    if (at == std::string::npos) return ::testing::AssertionFailure() << "not found in order: " << text;
    at += text.size();
  }
  return ::testing::AssertionSuccess();
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string all;
  for (const std::string& t : texts) all += t;
  return all;
}

TEST(LineControlShutdown, ClosingLinesReachTheLogFile) {
  linectl_test::Environment env;
  testing_support::TempDir logDir;
  WindowsFile ini("qrvlx.ini", "[Control]\nLogDir=" + logDir.path().string() + "\nLogFileAppend=No\n");
  {
    Form form(true);
    qrvlx::app::Line* line = form.AddLine("Line1");
    ASSERT_NE(line, nullptr);
    ASSERT_TRUE(line->SetPhoneLine(1).has_value());
  }
  const std::string log = ReadFile(logDir.path() / "qrvlx.log");
  EXPECT_TRUE(InOrder(log, {"@P Log[0]=1\r\n", "@P Assign PhoneLine=1 (was 0, runtime 0)\r\n",
                            "Quorvl:UnAssign(0x", ", PhoneLine=1)\r\n", "=== Begin 32Bit StopInstance(",
                            "Begin Vox Pool Deinitialization\r\n", "End Vox Pool Deinitialization\r\n"}));
}

TEST(LineControlShutdown, LogLevelIsLoggedWithAndWithoutALine) {
  linectl_test::Environment env;
  LogCapture capture;
  Form form(true);
  qrvlx::app::Line* line = form.AddLine("Line1");
  ASSERT_NE(line, nullptr);
  ASSERT_TRUE(line->Set("Log", std::int16_t{2}).has_value());
  ASSERT_TRUE(line->SetPhoneLine(3).has_value());
  ASSERT_TRUE(line->Set("Log", std::int16_t{1}).has_value());
  ASSERT_TRUE(line->Set("Log", std::int16_t{0}).has_value());
  const auto lines = capture.Lines();
  EXPECT_TRUE(InOrder(Joined(lines), {"@P Log[0]=2\n", "@P Log[3]=1\n"}));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "@P Log[3]=0\n"), 0);
}

// The debug output of a child process, appended to a file as it is sent.
int g_debug_file = -1;
void DebugToFile(const char* text) {
  if (g_debug_file >= 0) (void)!::write(g_debug_file, text, std::strlen(text));
}

QRVLX_CHILD(module_life) {
  g_debug_file = ::open(args.at(0).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  SetDebugOutputSink(&DebugToFile);
  linectl_test::Environment env;
  Form form(true);
  return form.AddLine("Line1") != nullptr ? 0 : 2;  // the module unloads as the process ends
}

TEST(LineControlShutdown, ModuleUnloadIsLoggedAfterTheLastStop) {
  testing_support::TempDir dir;
  const auto output = dir.path() / "debug.txt";
  ASSERT_EQ(testing_support::WaitChild(testing_support::SpawnChild("module_life", {output.string()})), 0);
  const std::string text = ReadFile(output);
  EXPECT_TRUE(InOrder(text, {"Quorvl:DLLInit begins in thread 0x", "Quorvl:DLLInit ends in thread 0x",
                             "=== End 32Bit StopInstance(", "Quorvl:DLLExit begins in thread 0x",
                             "Quorvl:DLLExit ends in thread 0x"}))
      << text;
}

TEST(LineControlShutdown, KeysTakenOutOfTheFileAreDefaultsOnTheNextStart) {
  linectl_test::Environment env;
  struct Case {
    const char* line;      // the [Voice] entry of the first run
    const char* withKey;   // its dump in the first run
    const char* afterKey;  // the dump of the next run, without the entry
  };
  const Case cases[] = {
      {"RWSecs=7", "RWSecs=7\n", "RWSecs=10\n"},
      {"PausePath=/prompts/pause.vox", "PausePath=/prompts/pause.vox\n", "PausePath=-\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    WindowsFile ini("qrvlx.ini", std::string("[Control]\nLogStartup=Yes\n[Voice]\n") + c.line + "\n");
    for (const char* expected : {c.withKey, c.afterKey}) {
      LogCapture capture;
      {
        Form form(true);
        ASSERT_NE(form.AddLine("Line1"), nullptr);
      }
      const auto lines = capture.Lines();
      EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << "no dump line " << expected;
      ini.Write("[Control]\nLogStartup=Yes\n");
    }
  }
}

TEST(LineControlNoDevices, PhoneLineZeroOnAControlWithoutALineOnlyLogs) {
  linectl_test::Environment env;
  WindowsFile boards("dialogic.ini", "[NoBoards]\n");
  WindowsFile ini("qrvlx.ini", "[Control]\nErrorPopup=Yes\n");
  LogCapture capture;
  {
    Form form(true);
    qrvlx::app::Line* line = form.AddLine("Line1");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(std::get<std::int16_t>(*line->Get("NrPhoneLines")), 0);
    auto zero = line->SetPhoneLine(0);
    EXPECT_TRUE(zero.has_value()) << zero.error().description;
    EXPECT_EQ(std::get<std::int16_t>(*line->Get("ErrorNumber")), 0);
    // A real line still tells that there is no device.
    auto one = line->SetPhoneLine(1);
    ASSERT_FALSE(one.has_value());
    EXPECT_EQ(one.error().number, 30001);
    env.prompter->Clear();
  }  // destroying the control releases no line and shows nothing
  EXPECT_TRUE(env.prompter->Shown().empty());
  const auto lines = capture.Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "@P Assign PhoneLine=0 (was 0, runtime 0) already assigned!\n"),
            lines.end());
}

TEST(LineControlT1, SignallingDefaultsGoThroughTheBitMethods) {
  linectl_test::Environment env;
  WindowsFile boards("dialogic.ini", "[Voice1]\nChannels=4\nAnalog=0\n[DTI1]\nTimeSlots=4\nMode=T1\n");
  WindowsFile ini("qrvlx.ini", "[Signaling]\nRingBits=0000,1000\n");
  LogCapture capture;
  Form form(true);
  qrvlx::app::Line* line = form.AddLine("Line1");
  ASSERT_NE(line, nullptr);
  ASSERT_TRUE(line->Set("ErrorPopup", false).has_value());
  (void)line->SetPhoneLine(1);  // raises the first error of the four methods, if any
  EXPECT_EQ(*line->PhoneLine(), 1);
  EXPECT_TRUE(InOrder(Joined(capture.Lines()),
                      {"@M Method:SetOffHookBits()\n", "@P OffHookBits=0x1100\n", "@M Method:SetOnHookBits()\n",
                       "@P  OnHookBits=0x0\n", "@M Method:SetRingBits()\n", "@P    RingBits=0x1000, 0x0\n\n",
                       "@M Method:SetHangupBits()\n", "@P  HangupBits=0x0, 0x1100\n\n"}));
}

}  // namespace

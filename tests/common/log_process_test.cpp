// Several real processes writing one log at once.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "tests/common/log_fixture.h"
#include "tests/platform/kernel/pipe_signal.h"

using namespace log_test;
using testing_support::PipeSignal;

namespace {
constexpr int kChildren = 4;
constexpr int kLinesPerChild = 400;
}  // namespace

// Writes its lines, tells the parent (args[1]) and keeps its process number until
// the parent says go (args[0]).
QRVLX_CHILD(log_writer) {
  ResetSettings();
  ReadControlSettings();  // the parent's qrvlx.ini, LogFileAppend=No included
  LogInit();
  LogEnable();
  const std::string& name = args.at(2);
  for (int i = 0; i < kLinesPerChild; ++i) {
    // Two texts per line, so that a line is built across calls.
    LogPrintf("%s line %04d ", name.c_str(), i);
    LogPrintf("%s\n", std::string(static_cast<std::size_t>(20 + i % 50), 'a' + static_cast<char>(i % 26)).c_str());
  }
  PipeSignal::Send(std::stoi(args[1]), 'd');
  PipeSignal::Receive(std::stoi(args[0]));
  LogExit();
  return 0;
}

TEST(LogProcesses, ConcurrentWritersShareOneFile) {
  testing_support::TempRoot root;
  WriteFile(LogPath(), "old content\r\n");
  StartLog("LogFileAppend=No\r\nMaxLogFileSize=100000000\r\n");  // no roll-over here
  LogPrintf("parent first\n");

  PipeSignal go;
  PipeSignal done;
  std::vector<pid_t> children;
  for (int c = 0; c < kChildren; ++c) {
    children.push_back(testing_support::SpawnChild(
        "log_writer", {go.read_fd(), done.write_fd(), "child" + std::to_string(c)}));
  }
  for (int c = 0; c < kChildren; ++c) EXPECT_EQ(done.Receive(), 'd');
  for (int c = 0; c < kChildren; ++c) go.Send();
  for (pid_t child : children) EXPECT_EQ(testing_support::WaitChild(child), 0);
  LogPrintf("parent last\n");
  LogExit();

  std::string text = ReadFile(LogPath());
  EXPECT_EQ(text.find("old content"), std::string::npos);
  EXPECT_TRUE(text.starts_with("LogVersion: QR 01\r\n"));
  std::vector<std::string> lines = Lines(text);
  ASSERT_TRUE(text.ends_with("\r\n"));
  std::map<std::string, std::set<int>> seen;
  std::map<std::string, std::string> process_of;
  int headers = 0;
  for (const std::string& line : lines) {
    if (line.starts_with("LogVersion") || line.starts_with("HHMMSS")) ++headers;
    if (line.find("child") == std::string::npos) continue;
    // "HHMMSS.t tt/pp      childN line iiii <letters>"
    ASSERT_TRUE(Like(line, kTime + kPlain + "child# line #### *")) << line;
    std::string process = line.substr(12, 2);
    std::string name = line.substr(19, 6);
    int index = std::stoi(line.substr(31, 4));
    EXPECT_EQ(line.substr(36), std::string(static_cast<std::size_t>(20 + index % 50), static_cast<char>('a' + index % 26)));
    EXPECT_TRUE(seen[name].insert(index).second) << "twice: " << line;
    auto [it, inserted] = process_of.emplace(name, process);
    EXPECT_EQ(it->second, process) << line;
  }
  EXPECT_EQ(headers, 2);  // only the first process wrote them
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(kChildren));
  std::set<std::string> numbers;
  for (auto& [name, indexes] : seen) {
    EXPECT_EQ(indexes.size(), static_cast<std::size_t>(kLinesPerChild)) << name;
    numbers.insert(process_of[name]);
  }
  EXPECT_EQ(numbers.size(), static_cast<std::size_t>(kChildren));
  EXPECT_TRUE(Like(lines.back(), kTime + kPlain + "parent last"));
}

// Starts after the parent (the log mutex exists): must not empty or head the file.
QRVLX_CHILD(late_starter) {
  ResetSettings();
  ReadControlSettings();
  LogInit();
  LogEnable();
  LogPrintf("late child\n");
  LogExit();
  return 0;
}

TEST(LogProcesses, SecondProcessNeitherEmptiesNorHeadsTheFile) {
  testing_support::TempRoot root;
  StartLog("LogFileAppend=No\r\n");
  LogPrintf("parent line\n");
  std::string before = ReadFile(LogPath());
  EXPECT_EQ(testing_support::WaitChild(testing_support::SpawnChild("late_starter")), 0);
  std::string after = ReadFile(LogPath());
  ASSERT_TRUE(after.starts_with(before));
  EXPECT_TRUE(Like(after.substr(before.size()), kTime + kPlain + "late child\r\n"));
  LogExit();
  // With every process gone, the next first process starts the file again.
  EXPECT_EQ(testing_support::WaitChild(testing_support::SpawnChild("late_starter")), 0);
  EXPECT_TRUE(ReadFile(LogPath()).starts_with("LogVersion: QR 01\r\n"));
  EXPECT_EQ(ReadFile(LogPath()).find("parent line"), std::string::npos);
}

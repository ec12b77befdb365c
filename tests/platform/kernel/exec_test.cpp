// WinExec: the Windows search order, program name mapping, failures, and a start
// that leaves the caller with no child to wait for.
#include "platform/kernel/exec.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "tests/support/program_run.h"
#include "tests/support/test_main.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunProgram;
using testing_support::TempDir;

// Child body: in the given folder, with the given PATH, starts the command line
// and says what WinExec returned and whether any child is left to wait for.
QRVLX_CHILD(start) {
  if (::chdir(args.at(0).c_str()) != 0) return 2;
  ::setenv("PATH", args.at(1).c_str(), 1);
  const platform::UINT result = platform::WinExec(args.at(2).c_str(), platform::SW_SHOWNORMAL);
  const bool no_child = ::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
  std::printf("result %s%s\n", result > 31 ? "started" : std::to_string(result).c_str(), no_child ? "" : " child-left");
  return 0;
}

void WriteProgram(const fs::path& file, const std::string& text, fs::perms perms = fs::perms::owner_all) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
  fs::permissions(file, perms);
}

// A program that names itself and its arguments.
const std::string kProbe = "#!/bin/sh\necho \"ran $0 $#:$1:$2\"\n";

std::vector<std::string> SortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  std::sort(lines.begin(), lines.end());
  return lines;
}

std::string SelfPath() { return fs::read_symlink("/proc/self/exe").string(); }

TEST(WinExec, FindsProgramsInWindowsOrderAndPassesArguments) {
  TempDir dir;
  const fs::path cwd = dir.path() / "cwd", path_a = dir.path() / "pa", path_b = dir.path() / "pb";
  WriteProgram(cwd / "probe", kProbe);
  WriteProgram(path_a / "probe", kProbe);
  WriteProgram(path_b / "other", kProbe);
  WriteProgram(path_b / "garbage", "\x7f\x01not a program\n");
  WriteProgram(cwd / "plain", kProbe, fs::perms::owner_read | fs::perms::owner_write);
  const std::string path = path_a.string() + ":" + path_b.string();

  struct Case {
    std::string command_line;
    std::string expected;
  };
  const Case cases[] = {
      {"PROBE.EXE a \"b c\"", "ran " + (cwd / "probe").string() + " 2:a:b c\nresult started\n"},
      {"Other.Exe", "ran " + (path_b / "other").string() + " 0::\nresult started\n"},
      {"probe", "ran " + (cwd / "probe").string() + " 0::\nresult started\n"},
      {"..\\pb\\OTHER.EXE x", "ran ../pb/other 1:x:\nresult started\n"},  // a folder: no search
      {(path_b / "other").string(), "ran " + (path_b / "other").string() + " 0::\nresult started\n"},
      {"missing.exe", "result 2\n"},
      {"nofolder\\x.exe", "result 3\n"},
      {"plain", "result 2\n"},  // not runnable: not a program
      {"garbage", "result 11\n"},
      {"", "result 2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command_line);
    auto run = RunProgram({SelfPath(), "--qrvlx-child=start", cwd.string(), path, c.command_line});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output.find("child-left"), std::string::npos);
    // The started program writes while its starter does: compare lines, not order.
    EXPECT_EQ(SortedLines(run.output), SortedLines(c.expected));
  }
}

TEST(WinExec, TheCallersOwnFolderComesFirst) {
  // A program of this test program's name in the current folder does not hide the
  // test program itself, named the Windows way.
  TempDir dir;
  const fs::path self = SelfPath();
  WriteProgram(dir.path() / self.filename(), kProbe);
  std::string windows_name = self.filename().string() + ".EXE";
  for (char& c : windows_name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const fs::path previous = fs::current_path();
  fs::current_path(dir.path());
  EXPECT_EQ(platform::FindProgram(windows_name), self);
  fs::current_path(previous);
}

}  // namespace

// The start-up and shut-down log of a line control, line by line.
// std::regex trips a false GCC 12 warning inside <functional>.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <gtest/gtest.h>

#include <regex>

#include "linectl_fixture.h"

namespace {

// True when the patterns match lines of `lines` in this order (other lines may come
// between them); reports the first pattern not found.
::testing::AssertionResult InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& patterns) {
  // `at` carries over from one pattern to the next, so each pattern is looked for only after the
  // line the previous one matched. With patterns A, B and lines [B, A], A matches index 1, `at`
  // becomes 2, and B is reported as not found.
  std::size_t at = 0;
  for (const std::string& pattern : patterns) {
    // std::regex_match must match the whole line, including its trailing newline, which is why
    // every expected pattern ends in \n.
    const std::regex re(pattern);
    while (at < lines.size() && !std::regex_match(lines[at], re)) ++at;
    if (at == lines.size()) return ::testing::AssertionFailure() << "not found in order: " << pattern;
    // Stepping past the matched line means two equal patterns need two separate lines.
    ++at;
  }
  return ::testing::AssertionSuccess();
}

TEST(LineControlStartup, StartAndStopLogLines) {
  linectl_test::Environment env;
  linectl_test::LogCapture capture;
  {
    // The form lives only inside this block, so its destruction has already written the
    // StopInstance and destructor lines when the captured lines are read below.
    qrvlx::app::Form form(true);
    ASSERT_NE(form.AddLine("Line1"), nullptr);
  }
  // Handles and thread ids appear in lowercase hex with no fixed width.
  const std::string h = "[0-9a-f]+";
  // The Begin StopInstance line carries #1 while its End line carries #0. The line before the
  // destructor may be either of the two alternatives.
  const std::vector<std::string> expected = {
      R"(CQrvlxCtrl::Constructor #\d+\n)",
      R"(@L Control Initialized to Design Mode\n)",
      R"(Quorvl:Quorvel #\d+ On Non-Client Create\.\n)",
      "=== Begin 32Bit StartInstance\\(hWnd=x0" + h + ", hCtl=0x" + h + ", cType=2, Thread=0x" + h +
          "\\) #1 ===\n",
      R"(Logging begins at \w{3} \w{3} [ 0-9]\d \d\d:\d\d:\d\d \d{4}\n)",
      R"(Set NrScChannels = 240\n)",
      R"(Set MaxScChannels = 240\n)",
      R"(Internal structures consumed \d+ bytes with \d+ per 240 structures\n)",
      R"(STARTED instance #1 of QRVLX\.OCX in .+ \(hCtl=x[0-9a-f]+, hWnd=x[0-9a-f]+\)\n)",
      R"(Quorvel - 5\.2 \[240 channel version\] control loaded\n)",
      R"(Build 5\.2\.0 .+\n)",
      R"(Quorvl:SetDxApi\(Win32\)\n)",
      R"(NrScChannels is now 4\n)",
      R"(MaxScChannels is now 240\n)",
      R"(Quorvl:SetDxApi\(TAPI\)\n)",
      R"(Quorvl:SetDxApi\(Undefined\)\n)",
      "=== End 32Bit StartInstance\\(hWnd=x0" + h + ", hCtl=0x" + h + ", cType=2, Thread=0x" + h + "\\) #1 ===\n",
      R"(@L Control Set to Run Mode\n)",
      R"(Vox Resource Pool First Time Initialization in Instance #\d+\n)",
      R"(Quorvl:Quorvel #\d+ On Non-Client Create Ends\.\n)",
      "=== Begin 32Bit StopInstance\\(hWnd=x0" + h + ", hCtl=0x" + h + ", Thread=0x" + h + "\\) #1 ===\n",
      R"(Begin Vox Pool Deinitialization\n)",
      R"(End Vox Pool Deinitialization\n)",
      "=== End 32Bit StopInstance\\(hWnd=x0" + h + ", hCtl=0x" + h + ", Thread=0x" + h + "\\) #0 ===\n",
      R"(@L Control Set to Design Mode\n|@L End Control Destroy\n)",
      R"(CQrvlxCtrl::~Destructor #\d+\n)",
  };
  // Other log lines may fall between the expected ones; only their relative order is checked.
  EXPECT_TRUE(InOrder(capture.Lines(), expected));
}

// Two lines on one form: the second start-up must reuse what the first set up instead of repeating
// it.
TEST(LineControlStartup, SecondControlSharesTheProcessState) {
  linectl_test::Environment env;
  linectl_test::LogCapture capture;
  {
    qrvlx::app::Form form(true);
    ASSERT_NE(form.AddLine("Line1"), nullptr);
    ASSERT_NE(form.AddLine("Line2"), nullptr);
    // The second line reads NrPhoneLines as 4, the same count the single-line log reports as
    // "NrScChannels is now 4".
    EXPECT_EQ(std::get<std::int16_t>(*form.Find("Line2")->Get("NrPhoneLines")), 4);
  }
  const std::string h = "[0-9a-f]+";
  // Instance #2 logs that it shares the vox pool rather than initialising it. Deinitialization
  // comes only after instance #1 has stopped, and before the stop that ends at #0.
  EXPECT_TRUE(InOrder(capture.Lines(),
                      {"=== Begin 32Bit StartInstance.*#1 ===\n", R"(STARTED instance #1 of .*\n)",
                       "=== Begin 32Bit StartInstance.*#2 ===\n", R"(Vox Resource Pool Shares in Instance #\d+\n)",
                       "=== End 32Bit StopInstance.*#1 ===\n", "Begin Vox Pool Deinitialization\n",
                       "=== End 32Bit StopInstance.*#0 ===\n"}));
  // The process-wide start-up ran once.
  int started = 0;
  // Counts every captured line that starts with "STARTED instance". A count above 1 would mean the
  // process-wide start-up ran per control.
  for (const auto& l : capture.Lines()) started += l.starts_with("STARTED instance") ? 1 : 0;
  EXPECT_EQ(started, 1);
}

}  // namespace
